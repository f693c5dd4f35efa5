/*
 * Pairs the C library's English message for an errno value with Chinese words from a fixed table.
 * Where the table has no entry, the Chinese text is built from the number and the English message,
 * so neither language is left without a reason.
 */
#include "platform/words.h"

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

const char* ChineseSystemText(int error) {
  // Case values must differ: on Linux EWOULDBLOCK equals EAGAIN, so a case of its own would not
  // compile.
  switch (error) {
    case ECONNREFUSED: return "连接被拒绝";
    case ETIMEDOUT: return "连接超时";
    case EHOSTUNREACH: return "主机不可达";
    case EHOSTDOWN: return "主机已关闭";
    case ENETUNREACH: return "网络不可达";
    case ENETDOWN: return "网络已断开";
    case ECONNRESET: return "连接被对方重置";
    case ECONNABORTED: return "连接已中止";
    case EPIPE: return "连接已断开";
    case ENOTCONN: return "未连接";
    case ESHUTDOWN: return "连接已关闭";
    case EADDRNOTAVAIL: return "地址不可用";
    case EADDRINUSE: return "地址已被占用";
    case EMFILE: return "打开的文件过多";
    case ENFILE: return "系统打开的文件过多";
    case ENOBUFS: return "缓冲区空间不足";
    case ENOMEM: return "内存不足";
    case EACCES: return "权限不足";
    case EPERM: return "操作不允许";
    case ENOENT: return "文件或设备不存在";
    case ENOTDIR: return "不是文件夹";
    case ENODEV: return "设备不存在";
    case ENXIO: return "设备不存在或未连接";
    case EBUSY: return "设备忙";
    case EIO: return "输入/输出错误";
    case EAGAIN: return "资源暂时不可用";
    case EINVAL: return "参数无效";
    case ENOTTY: return "不是串口设备";
    case EROFS: return "只读文件系统";
    case ENOSPC: return "磁盘空间不足";
    // Null makes SystemWords build the fallback text.
    default: return nullptr;
  }
}

}  // namespace

WORDS SystemWords(int error) {
  std::string english = std::error_code(error, std::generic_category()).message();
  const char* chinese = ChineseSystemText(error);
  // EEXIST, 17 on Linux, is not in the table and gives "系统错误 17：File exists".
  std::string zh = chinese ? std::string(chinese) : "系统错误 " + std::to_string(error) + "：" + english;
  // english may be moved from only now, since the fallback above reads it.
  return {std::move(english), std::move(zh)};
}

}  // namespace platform
