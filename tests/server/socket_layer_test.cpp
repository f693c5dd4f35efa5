/*
 * Drives the socket layer over real loopback connections and checks receiving, sending, closing,
 * connecting and listening. The layer's callbacks write into a Journal under its latch, and the
 * test waits on that latch for a condition instead of sleeping. A Listener's factory creates a
 * Connection for each peer it admits, and the fixture keeps these so that a test can send on them.
 * What a Connection's rule leaves unconsumed comes back at the front of the next receive, which
 * several tests measure.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/loopback_client.h"
#include "server/socket_io.h"
#include "server/socket_layer.h"

namespace {

struct ReceiveSeen {
  // Everything the buffer held at the call, including a tail left over from earlier receives.
  std::string bytes;
  std::uint32_t capacity;
  // How many bytes the rule consumed, counted from the front.
  std::uint32_t taken;
  // Kept only to compare identities. It must not be read through later, as the buffer may no
  // longer exist.
  const std::uint8_t* data;  // which buffer it was
};

// Everything the layer reported to one test's sockets.
struct Journal {
  // Its lock guards all the fields below: callbacks change them inside Update, and tests read them
  // inside a wait condition or while holding Mutex().
  EventLatch latch;
  std::vector<ReceiveSeen> receives;
  int connects = 0;
  int closes = 0;
  int sends = 0;
  int accepts = 0;
};

using ConsumeRule = std::function<std::uint32_t(const IBuffer&)>;

class Connection final : public CVSocketIO {
 public:
  Connection(std::shared_ptr<Journal> journal, ConsumeRule consume)
      : journal_(std::move(journal)), consume_(std::move(consume)) {}

  void OnConnect(int, int) override {
    journal_->latch.Update([&] { ++journal_->connects; });
  }
  std::uint32_t OnRecv(IBuffer* buffer) override {
    // The rule runs outside the latch's lock, so only the recording is serialised with the waiting
    // test.
    std::uint32_t taken = consume_(*buffer);
    auto capacity = static_cast<CIOBuffer*>(buffer)->Capacity();
    journal_->latch.Update([&] {
      journal_->receives.push_back(
          {std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->Size()), capacity, taken, buffer->Data()});
    });
    return taken;
  }
  // Counts once per buffer passed to Send, not once per partial write.
  void OnSend(int, int, IBuffer*) override {
    journal_->latch.Update([&] { ++journal_->sends; });
  }
  void OnClose() override {
    journal_->latch.Update([&] { ++journal_->closes; });
  }
  void OnAccept(const std::string&, int, ref_ptr<CVSocketIO>&) override {}

 private:
  std::shared_ptr<Journal> journal_;
  ConsumeRule consume_;
};

class Listener final : public CVSocketIO {
 public:
  using Factory = std::function<ref_ptr<CVSocketIO>(const std::string& peer)>;
  Listener(std::shared_ptr<Journal> journal, Factory factory)
      : journal_(std::move(journal)), factory_(std::move(factory)) {}

  void OnConnect(int, int) override {}
  std::uint32_t OnRecv(IBuffer*) override { return 0; }
  void OnSend(int, int, IBuffer*) override {}
  void OnClose() override {}
  void OnAccept(const std::string& peerAddress, int, ref_ptr<CVSocketIO>& connection) override {
    // An empty reference refuses the peer. The accept is counted either way, so accepts can exceed
    // connects.
    connection = factory_(peerAddress);
    journal_->latch.Update([&] { ++journal_->accepts; });
  }

 private:
  std::shared_ptr<Journal> journal_;
  Factory factory_;
};

// Owns a copy of its bytes that never changes, so one buffer can be queued several times at once.
class BytesBuffer final : public TRefCounted<IBuffer> {
 public:
  explicit BytesBuffer(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint32_t Size() const override { return static_cast<std::uint32_t>(bytes_.size()); }
  const std::uint8_t* Data() const override { return reinterpret_cast<const std::uint8_t*>(bytes_.data()); }

 private:
  std::string bytes_;
};

std::uint32_t TakeAll(const IBuffer& buffer) { return buffer.Size(); }

// A loopback listener whose connections are kept, so that the test can send on them.
class SocketLayerTest : public ::testing::Test {
 protected:
  // A failed ASSERT in here ends only this helper, not the calling test. The accept callback
  // captures the fixture, so the listener has to be closed before the fixture goes away.
  void StartListening(ConsumeRule consume = TakeAll, std::function<bool(int)> acceptNumber = nullptr) {
    listener_ = MakeRef<Listener>(journal_, [this, consume, acceptNumber](const std::string&) {
      // Numbers start at 1 and include refused peers.
      int number = ++offered_;
      if (acceptNumber && !acceptNumber(number)) return ref_ptr<CVSocketIO>();
      auto connection = MakeRef<Connection>(journal_, consume);
      std::lock_guard lock(connectionsLock_);
      // Stored before it is handed to the layer, so it is already in the list when OnConnect is
      // reported.
      connections_.push_back(connection);
      return ref_ptr<CVSocketIO>(connection);
    });
    // Port 0 lets the system choose a free port, which is then read back for the clients.
    ASSERT_EQ(listener_->Context()->Listen(listener_.get(), 0, "127.0.0.1"), SocketResult(socket_code::kOk));
    port_ = listener_->Context()->GetLocalPort();
    ASSERT_NE(port_, 0);
  }
  // Some tests end with their connection already closed, so CloseHandle has to bear being called
  // again.
  void TearDown() override {
    if (listener_) listener_->Context()->CloseHandle();
    std::lock_guard lock(connectionsLock_);
    for (auto& connection : connections_) connection->Context()->CloseHandle();
  }
  ref_ptr<Connection> FirstConnection() {
    // A client's connect can succeed before the layer has accepted it, so this waits for
    // OnConnect. On a timeout the result may be empty, which callers check before using it.
    EXPECT_TRUE(journal_->latch.WaitUntil([&] { return journal_->connects >= 1; }));
    std::lock_guard lock(connectionsLock_);
    return connections_.empty() ? ref_ptr<Connection>() : connections_.front();
  }
  // Called with the journal's lock held (inside a wait condition) or after the waits.
  std::string AllReceived() {
    std::string all;
    // Only the consumed part counts, because the tail appears again in the next receive. With
    // "0123456789abcde" and 10 taken, "abcde" is added by the following record and not twice.
    for (const auto& seen : journal_->receives) all += seen.bytes.substr(0, seen.taken);
    return all;
  }

  std::shared_ptr<Journal> journal_ = std::make_shared<Journal>();
  ref_ptr<Listener> listener_;
  int port_ = 0;
  std::atomic<int> offered_{0};
  std::mutex connectionsLock_;
  std::vector<ref_ptr<Connection>> connections_;
};

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The period of 23 divides neither 4096 nor 500, so a lost, repeated or swapped piece changes
  // the text.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

TEST_F(SocketLayerTest, UnconsumedTailLeadsTheNextReceive) {
  // Takes whole tens only: of 15 bytes it consumes 10 and leaves "abcde".
  StartListening([](const IBuffer& buffer) { return buffer.Size() / 10 * 10; });
  LoopbackClient client(port_);
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.SendAll("0123456789abcde"));
  // Without this wait both sends could arrive as one receive of 20 bytes, leaving no tail to
  // check.
  ASSERT_TRUE(journal_->latch.WaitUntil([&] { return journal_->receives.size() == 1; }));
  ASSERT_TRUE(client.SendAll("fghij"));
  ASSERT_TRUE(journal_->latch.WaitUntil([&] { return journal_->receives.size() == 2; }));
  std::lock_guard lock(journal_->latch.Mutex());
  EXPECT_EQ(journal_->receives[0].bytes, "0123456789abcde");
  EXPECT_EQ(journal_->receives[1].bytes, "abcdefghij");
  // The 5 bytes of tail plus room for 4096 new ones.
  EXPECT_EQ(journal_->receives[1].capacity, 5u + 4096u);
}

TEST_F(SocketLayerTest, ARecordInSmallPiecesIsAssembledWithLinearCopying) {
  // Nothing is taken until the whole block is there. The peer sends it in small pieces, each after the
  // last one arrived, so that every receive brings a little: the tail must not be copied each time.
  constexpr std::size_t kBlock = 100000, kPiece = 500;
  StartListening([](const IBuffer& buffer) { return buffer.Size() >= kBlock ? buffer.Size() : 0u; });
  LoopbackClient client(port_);
  const std::string block = Pattern(kBlock);
  for (std::size_t at = 0; at < kBlock; at += kPiece) {
    ASSERT_TRUE(client.SendAll(block.substr(at, kPiece)));
    // As nothing is taken yet, the latest receive holds everything sent so far. Waiting for it
    // keeps the 200 pieces from merging.
    ASSERT_TRUE(journal_->latch.WaitUntil([&] {
      return !journal_->receives.empty() && journal_->receives.back().bytes.size() >= at + kPiece;
    }));
  }
  std::lock_guard lock(journal_->latch.Mutex());
  EXPECT_EQ(AllReceived(), block);
  // Bytes copied: the tail a new buffer takes over. Every buffer has room for at least 4096 new bytes, or
  // for as many as its tail when that is longer.
  std::size_t copied = 0;
  const ReceiveSeen* last = nullptr;
  for (const auto& seen : journal_->receives) {
    EXPECT_LE(seen.bytes.size(), seen.capacity);
    // The same address as before means the new bytes were appended in place and nothing was
    // copied. A different one marks a new buffer that took over the tail.
    if (!last || seen.data != last->data) {
      const std::uint32_t tail = last ? static_cast<std::uint32_t>(last->bytes.size()) - last->taken : 0;
      // A tail of 10000 needs a capacity of at least 20000, a tail of 100 at least 4196.
      EXPECT_GE(seen.capacity, tail + std::max(4096u, tail));
      copied += tail;
    }
    last = &seen;
  }
  // With buffers that double when full, the tails copied are 4096, 8192, 16384, 32768 and 65536,
  // together 126976. Copying at each of the 200 pieces would come to nearly ten million bytes.
  EXPECT_LE(copied, 2 * kBlock) << "over " << journal_->receives.size() << " receives";
}

TEST_F(SocketLayerTest, ShortTailReadsAtMost4096NewBytes) {
  StartListening();
  LoopbackClient client(port_);
  std::string block = Pattern(20000);
  ASSERT_TRUE(client.SendAll(block));
  ASSERT_TRUE(journal_->latch.WaitUntil([&] { return AllReceived().size() == block.size(); }));
  std::lock_guard lock(journal_->latch.Mutex());
  EXPECT_EQ(AllReceived(), block);
  // TakeAll leaves no tail, so each receive holds new bytes only, and 20000 bytes need at least
  // five receives.
  for (const auto& seen : journal_->receives) EXPECT_LE(seen.bytes.size(), 4096u);
}

TEST_F(SocketLayerTest, PeerCloseIsReportedOnce) {
  StartListening();
  {
    LoopbackClient client(port_);
    ASSERT_TRUE(client.SendAll("x"));
    // The byte has to arrive before the client leaves the scope and closes its end, so that the
    // close meets an established connection.
    ASSERT_TRUE(journal_->latch.WaitUntil([&] { return journal_->receives.size() == 1; }));
  }
  ASSERT_TRUE(journal_->latch.WaitUntil([&] { return journal_->closes >= 1; }));
  auto connection = FirstConnection();
  // A later failure on the same connection (a send on the closed socket) reports nothing more.
  auto buffer = MakeRef<BytesBuffer>("late");
  // The failure shows in the return value alone; a second OnClose would raise closes to 2.
  EXPECT_TRUE(connection->Context()->Send(buffer.get()).Failed());
  std::lock_guard lock(journal_->latch.Mutex());
  EXPECT_EQ(journal_->closes, 1);
}

TEST_F(SocketLayerTest, RefusedConnectionIsClosedAndAcceptingGoesOn) {
  StartListening(TakeAll, [](int number) { return number != 1; });
  LoopbackClient refused(port_);
  ASSERT_TRUE(refused.Connected());
  // The connect itself succeeds, because the kernel completes it before the layer asks the
  // listener. The refusal reaches the peer as a close.
  EXPECT_TRUE(refused.WaitForClose());
  LoopbackClient accepted(port_);
  ASSERT_TRUE(accepted.SendAll("hello"));
  ASSERT_TRUE(journal_->latch.WaitUntil([&] { return AllReceived() == "hello"; }));
  std::lock_guard lock(journal_->latch.Mutex());
  EXPECT_EQ(journal_->accepts, 2);
  // Both peers were offered to the listener, but only the admitted one got OnConnect.
  EXPECT_EQ(journal_->connects, 1);
}

TEST_F(SocketLayerTest, BuffersSentBackToBackArriveInOrder) {
  StartListening();
  LoopbackClient client(port_);
  auto connection = FirstConnection();
  ASSERT_TRUE(connection);
  // A megabyte is usually more than a socket takes at once, so the ten small bytes must wait
  // behind the rest of the first buffer instead of overtaking it.
  std::string first(1 << 20, 'a'), second = "bbbbbbbbbb", third(1 << 20, 'c');
  for (const auto& part : {first, second, third}) {
    // This reference ends with each turn of the loop, so a send still pending relies on the
    // layer's own reference.
    auto buffer = MakeRef<BytesBuffer>(part);
    ASSERT_EQ(connection->Context()->Send(buffer.get()), SocketResult(socket_code::kOk));
  }
  EXPECT_EQ(client.Receive(first.size() + second.size() + third.size()), first + second + third);
  ASSERT_TRUE(journal_->latch.WaitUntil([&] { return journal_->sends == 3; }));
}

TEST_F(SocketLayerTest, PeerThatDoesNotReadIsDroppedAtTheSendQueueLimit) {
  StartListening();
  LoopbackClient client(port_);
  // The client never reads. The small receive buffer makes the kernel's room fill sooner, after
  // which data collects in the context's send queue.
  client.SetReceiveBuffer(4096);
  auto connection = FirstConnection();
  ASSERT_TRUE(connection);
  // The limit of 1 MiB equals four of the 256 KiB chunks sent below.
  connection->Context()->SetSendQueueLimit(1 << 20);
  RESULT_PAIR result;
  auto chunk = MakeRef<BytesBuffer>(std::string(256 << 10, 'z'));
  // A default result counts as success, which lets the loop begin. The bound of 1000 turns, 250
  // MiB, ends it even if no send fails.
  for (int i = 0; i < 1000 && result.Succeeded(); ++i) result = connection->Context()->Send(chunk.get());
  EXPECT_EQ(result, SocketResult(socket_code::kLimitExceeded));
  EXPECT_TRUE(journal_->latch.WaitUntil([&] { return journal_->closes == 1; }));
  // Reaching the limit closes the connection as well as failing the send.
  EXPECT_FALSE(connection->Context()->HasHandle());
}

TEST_F(SocketLayerTest, LocalAddressOfALoopbackConnection) {
  StartListening();
  LoopbackClient client(port_);
  auto connection = FirstConnection();
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->Context()->GetLocalAddress(), "127.0.0.1");
}

TEST(SocketLayer, ConnectRetriesUntilThePeerListens) {
  // A socket bound to a port but not listening refuses connections; once it listens, the retry gets in.
  // Holding the port all along keeps any other socket from taking it meanwhile.
  int peer = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind picks a free one, and getsockname fills in the number that Connect
  // needs.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(peer, reinterpret_cast<sockaddr*>(&address), &length);

  auto journal = std::make_shared<Journal>();
  auto outgoing = MakeRef<Connection>(journal, TakeAll);
  // Success here means only that the attempt has begun, since nobody listens yet. OnConnect
  // reports the connection itself.
  ASSERT_EQ(outgoing->Context()->Connect(outgoing.get(), "127.0.0.1", ntohs(address.sin_port)),
            SocketResult(socket_code::kOk));
  ASSERT_EQ(::listen(peer, 4), 0);
  pollfd waiting{peer, POLLIN, 0};
  // Bounds the wait: accept on this blocking socket would hang if the retry never came.
  ASSERT_EQ(::poll(&waiting, 1, LoopbackClient::kWaitSeconds * 1000), 1);
  int accepted = ::accept(peer, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  ASSERT_TRUE(journal->latch.WaitUntil([&] { return journal->connects == 1; }));
  auto buffer = MakeRef<BytesBuffer>("ping");
  ASSERT_TRUE(outgoing->Context()->Send(buffer.get()).Succeeded());
  char received[4];
  // MSG_WAITALL waits for all four bytes, even if they arrive in parts.
  EXPECT_EQ(::recv(accepted, received, sizeof received, MSG_WAITALL), 4);
  EXPECT_EQ(std::string(received, 4), "ping");
  outgoing->Context()->CloseHandle();
  ::close(accepted);
  ::close(peer);
}

TEST(SocketLayer, ListenFailuresAreReported) {
  struct Case {
    const char* address;
    int port;
    std::uint32_t error;
  };
  // Holds a port for the whole test, so that the last case finds it in use.
  auto busy = MakeRef<Listener>(std::make_shared<Journal>(), [](const std::string&) { return ref_ptr<CVSocketIO>(); });
  ASSERT_TRUE(busy->Context()->Listen(busy.get(), 0, "127.0.0.1").Succeeded());
  // Only numeric IPv4 addresses are taken, so even "localhost" gives EINVAL, as do ports outside
  // the 16-bit range. The error is the plain errno value, paired with the system module.
  const Case cases[] = {
      {"300.1.1.1", 0, EINVAL},
      {"localhost", 0, EINVAL},
      {"127.0.0.1", 70000, EINVAL},
      {"127.0.0.1", -1, EINVAL},
      {"127.0.0.1", busy->Context()->GetLocalPort(), EADDRINUSE},
  };
  for (const auto& c : cases) {
    auto listener = MakeRef<Listener>(std::make_shared<Journal>(), [](const std::string&) { return ref_ptr<CVSocketIO>(); });
    EXPECT_EQ(listener->Context()->Listen(listener.get(), c.port, c.address),
              RESULT_PAIR(c.error, result_module::kSocketSystem))
        << c.address << ":" << c.port;
    // A failed Listen must leave no socket behind in the context.
    EXPECT_FALSE(listener->Context()->HasHandle());
  }
  busy->Context()->CloseHandle();
}

TEST(SocketLayer, ClosedContextRefusesEveryOperation) {
  auto connection = MakeRef<Connection>(std::make_shared<Journal>(), TakeAll);
  CSocketContext* context = connection->Context();
  // This context never had a socket, yet closing it is final: a later Connect is refused instead
  // of opening one.
  context->CloseHandle();
  auto buffer = MakeRef<BytesBuffer>("x");
  const RESULT_PAIR closed = SocketResult(socket_code::kHandleClosed);
  EXPECT_EQ(context->Send(buffer.get()), closed);
  EXPECT_EQ(StartReceive(context, nullptr), closed);
  EXPECT_EQ(context->Connect(connection.get(), "127.0.0.1", 1), closed);
  EXPECT_EQ(context->GetLocalAddress(), "");
}

TEST(SocketLayer, OverlongTailIsRefusedBeforeAnyAllocation) {
  auto connection = MakeRef<Connection>(std::make_shared<Journal>(), TakeAll);
  // The tail is judged from the counts alone; a buffer claiming more than the limit is never copied.
  auto previous = MakeRef<CIOBuffer>(16);
  // The buffer has room for 16 bytes but claims one more than the limit. Copying that tail would
  // read far beyond its memory, so the refusal has to come first.
  previous->used = CIOContext::kMaxReceiveTail + 1;
  EXPECT_EQ(StartReceive(connection->Context(), previous.get()), SocketResult(socket_code::kLimitExceeded));
}

TEST(SocketLayer, InitReportsSuccess) { EXPECT_EQ(InitSocketLayer(), SocketResult(socket_code::kOk)); }

}  // namespace
