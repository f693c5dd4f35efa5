// One real call into each library the system is built on.
#include <angelscript.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sqlite3.h>

#include <QApplication>
#include <QLabel>
#include <asio.hpp>
#include <pugixml.hpp>

#include "platform/password.h"
#include "platform/uuid.h"

// The database lives in memory until it is closed, so the test leaves no file behind.
TEST(Dependencies, SqliteOpensMemoryDatabase) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// The three bytes are one Chinese character in UTF-8; they come back unchanged only where pugixml
// works in char, and select_node exists only with XPath compiled in.
TEST(Dependencies, PugixmlIsTheNarrowBuildWithXPath) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<a><b v='\xE4\xB8\xAD'/></a>"));
  std::string value = doc.select_node("/a/b/@v").attribute().value();
  EXPECT_EQ(value, "\xE4\xB8\xAD");
}

TEST(Dependencies, AngelScriptCompilesAFunction) {
  AngelScript::asIScriptEngine* engine = AngelScript::asCreateScriptEngine();
  ASSERT_NE(engine, nullptr);
  AngelScript::asIScriptModule* module = engine->GetModule("m", AngelScript::asGM_ALWAYS_CREATE);
  module->AddScriptSection("s", "int f() { return 6 * 7; }");
  // Build returns a negative code on a script error; the function is compiled, not run.
  EXPECT_GE(module->Build(), 0);
  engine->ShutDownAndRelease();
}

TEST(Dependencies, AsioRunsAHandler) {
  asio::io_context io;
  bool ran = false;
  // post never runs the handler inside the call, so ran stays false until run, which returns once
  // no work is left.
  asio::post(io, [&] { ran = true; });
  io.run();
  EXPECT_TRUE(ran);
}

TEST(Dependencies, IconvKnowsGbk) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  iconv_close(cd);
}

TEST(Dependencies, UuidAndCrypt) {
  // 32 hexadecimal digits and 4 hyphens make 36 characters.
  EXPECT_EQ(platform::NewSequentialUuid().size(), 36u);
  EXPECT_FALSE(platform::HashPassword("secret").empty());
}

TEST(Dependencies, QtWidgetsOnTheOffscreenPlatform) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  // QApplication keeps references to argc and argv, so both must outlive it, and it must exist
  // before any widget does.
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("ZEMB"));
  EXPECT_EQ(label.text().toStdString(), "ZEMB");
}

class Counter {
 public:
  virtual ~Counter() = default;
  virtual int Next() = 0;
};
class MockCounter : public Counter {
 public:
  MOCK_METHOD(int, Next, (), (override));
};

TEST(Dependencies, GMockMocks) {
  MockCounter counter;
  // WillOnce expects exactly one call; a missing one is reported when the mock is destroyed.
  EXPECT_CALL(counter, Next()).WillOnce(testing::Return(3));
  EXPECT_EQ(counter.Next(), 3);
}
