/*
 * Writes real files through the channel and reads them back to pin down its bytes, its buffering
 * and its failures. A test opens a file, in place through the peer or staged in one case, writes,
 * and closes, which hands over the buffered rest. A failing call does not throw: it leaves an
 * error status that CheckOutput turns into a RunTimeError, so the check comes after the close.
 * Some tests change the umask, resource limits or a signal handler, which belong to the whole
 * process, and put them back, so these tests cannot share a process with others running at the
 * same time.
 */
#include "output/files/output_channel.h"
#include "output_channel_test_peer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "output/files/staged_files.h"

namespace hillcast {
namespace {

namespace fs = std::filesystem;

// Each test writes into its own scratch directory.
class OutputChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable string; dir_ is taken from it
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "hillcast-out-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The overloads with an error code do not throw for a file system error, so a failed cleanup
    // leaves the test's own result as it is.
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Reads in binary, so CR LF and zero bytes arrive as stored. A file that cannot be opened reads
  // as empty text; where empty text is expected, this alone does not prove that the file exists.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Throws when the file is missing, so a size of 0 also shows that the file was created.
  static std::uintmax_t SizeOnDisk(const std::string& path) { return fs::file_size(path); }

  fs::path dir_;
};

// One operation on a fresh channel and the exact bytes the file must then hold.
struct TextCase {
  const char* what;
  std::function<void(OutputChannel&)> write;
  std::string bytes;
};

TEST_F(OutputChannelTest, TextOfEachOperation) {
  // A width is the least number of characters: shorter text gets spaces in front, longer text is
  // never cut. -0.125 lies exactly between two results and must become -0.13, so halves round away
  // from zero. -2^31 has no positive counterpart in 32 bits, and 199 spaces are more than one
  // 128-byte block.
  const TextCase cases[] = {
      {"char", [](OutputChannel& o) { o.WriteChar('x'); }, "x"},
      {"char width 3", [](OutputChannel& o) { o.WriteChar('x', 3); }, "  x"},
      {"string width 0", [](OutputChannel& o) { o.WriteString("abc"); }, "abc"},
      {"string width 5", [](OutputChannel& o) { o.WriteString("abc", 5); }, "  abc"},
      {"string wider than width", [](OutputChannel& o) { o.WriteString("abcdef", 3); }, "abcdef"},
      {"integer 5", [](OutputChannel& o) { o.WriteInteger(5, 3); }, "  5"},
      {"integer 42", [](OutputChannel& o) { o.WriteInteger(42, 3); }, " 42"},
      {"integer 100", [](OutputChannel& o) { o.WriteInteger(100, 3); }, "100"},
      {"integer -5", [](OutputChannel& o) { o.WriteInteger(-5, 3); }, " -5"},
      {"integer 1234", [](OutputChannel& o) { o.WriteInteger(1234, 3); }, "1234"},
      {"integer 0", [](OutputChannel& o) { o.WriteInteger(0); }, "0"},
      {"integer -2^31", [](OutputChannel& o) { o.WriteInteger(INT32_MIN); }, "-2147483648"},
      {"real width 2", [](OutputChannel& o) { o.WriteReal(-0.125L); }, "-0.13"},
      {"real width 8", [](OutputChannel& o) { o.WriteReal(1.5L, 8, 2); }, "    1.50"},
      {"wide padding", [](OutputChannel& o) { o.WriteChar('x', 200); },
       std::string(199, ' ') + "x"},
      {"line end alone", [](OutputChannel& o) { o.WriteLineEnd(); }, "\r\n"},
      {"line",
       [](OutputChannel& o) {
         o.WriteString("a");
         o.WriteLineEnd();
         o.WriteLineEnd();
       },
       "a\r\n\r\n"},
  };
  // All cases share one file name; each opening empties it, so nothing of a longer earlier text
  // can remain.
  for (const TextCase& c : cases) {
    OutputChannel out;
    OutputChannelTestPeer::OpenPlain(out, Path("t.pov"));
    c.write(out);
    // Closing comes before the check because short texts reach the system only here, and a failure
    // of that last write has to be in the status by then.
    out.CloseOutput();
    out.CheckOutput();
    EXPECT_EQ(Contents(Path("t.pov")), c.bytes) << c.what;
  }
}

TEST_F(OutputChannelTest, BytesPassUnchanged) {
  std::string all;
  // All 256 byte values, among them zero, CR and LF: a line end translation or a stop at the zero
  // byte would change the 512 bytes expected below.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  OutputChannel out;
  OutputChannelTestPeer::OpenPlain(out, Path("b.inc"));
  out.WriteBytes(all.data(), all.size());
  out.WriteString(all);
  out.CloseOutput();
  EXPECT_EQ(Contents(Path("b.inc")), all + all);
}

TEST_F(OutputChannelTest, OpeningEmptiesAnExistingFile) {
  // The temporary stream is destroyed at the end of this statement, so the old text is on file
  // before the channel opens it.
  std::ofstream(Path("old.pov")) << "previous contents";
  OutputChannel out;
  OutputChannelTestPeer::OpenPlain(out, Path("old.pov"));
  EXPECT_EQ(SizeOnDisk(Path("old.pov")), 0u) << "emptied before anything is written";
  out.Abandon();
  EXPECT_EQ(SizeOnDisk(Path("old.pov")), 0u);
}

TEST_F(OutputChannelTest, FileModeFollowsTheUmask) {
  // 027 takes write from the group and everything from others: a file asked for with 0666 ends as
  // 0640. The mask is put back before the first assertion, which could leave the test early.
  const mode_t old_mask = umask(027);
  OutputChannel out;
  OutputChannelTestPeer::OpenPlain(out, Path("m.pov"));
  out.CloseOutput();
  umask(old_mask);
  struct stat st {};
  ASSERT_EQ(stat(Path("m.pov").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// While the file is open the system holds only whole 128-byte blocks.
TEST_F(OutputChannelTest, HandsOverWholeBlocksWhileOpen) {
  // The size on disk is the largest multiple of the whole buffer, blocks x 128, within the bytes
  // written. Four blocks are 512 bytes, so 1000 bytes leave 512 on disk and 488 buffered; 65535
  // bytes fall one short of 512 blocks and leave nothing; 384 fill three blocks exactly and go at
  // once.
  struct Case {
    std::size_t blocks;
    std::size_t written;
    std::uintmax_t on_disk;
  } const cases[] = {{1, 300, 256},       {4, 1000, 512},  {512, 300, 0},
                     {512, 65546, 65536}, {512, 65535, 0}, {3, 384, 384}};
  for (const Case& c : cases) {
    OutputChannel out(c.blocks);
    OutputChannelTestPeer::OpenPlain(out, Path("w.inc"));
    const std::string text(c.written, 'w');
    out.WriteBytes(text.data(), text.size());
    EXPECT_EQ(SizeOnDisk(Path("w.inc")), c.on_disk) << c.blocks << " blocks, " << c.written;
    // Counts the bytes accepted, buffered ones included, and not what the system holds.
    EXPECT_EQ(out.bytes_written(), c.written);
    out.CloseOutput();
    EXPECT_EQ(SizeOnDisk(Path("w.inc")), c.written) << "closing hands over the rest";
  }
}

// A stop drops the buffered bytes: the file keeps only what the system had
// already taken, and a staged file (below) goes altogether.
TEST_F(OutputChannelTest, AbandonWritesNothingMore) {
  {
    // The inner scope destroys the channel before the size is read, so a destructor that still
    // wrote the buffer would be caught too.
    OutputChannel out;
    OutputChannelTestPeer::OpenPlain(out, Path("d.inc"));
    const std::string text(300, 'd');
    out.WriteBytes(text.data(), text.size());
    out.Abandon();
    EXPECT_FALSE(OutputChannelTestPeer::IsOpen(out));
    // Writing to a channel without a file is quietly dropped and sets no error.
    out.WriteString("more");
    EXPECT_EQ(OutputChannelTestPeer::ErrorStatus(out), 0);
  }
  EXPECT_EQ(SizeOnDisk(Path("d.inc")), 0u);
}

TEST_F(OutputChannelTest, OneChannelServesFilesInTurn) {
  OutputChannel out;
  OutputChannelTestPeer::OpenPlain(out, Path("s.pov"));
  out.WriteString("scene");
  out.CloseOutput();
  OutputChannelTestPeer::OpenPlain(out, Path("s.inc"));
  // The count starts again with each file.
  EXPECT_EQ(out.bytes_written(), 0u);
  out.WriteString("mesh");
  out.CloseOutput();
  out.CheckOutput();
  EXPECT_EQ(Contents(Path("s.pov")), "scene");
  EXPECT_EQ(Contents(Path("s.inc")), "mesh");
}

struct CreateFailure {
  const char* what;
  const char* name;  // relative to the scratch directory
  // The status expected, which is also the number in the report. It must have one digit, as the
  // test puts "00" in front of it.
  int number;
};

TEST_F(OutputChannelTest, CreateFailuresBecomeRunTimeErrors) {
  fs::create_directory(dir_ / "sub");
  const CreateFailure cases[] = {
      {"missing directory", "missing/x.pov", kPathNotFound},
      {"a file used as a directory", "file/x.pov", kPathNotFound},
      {"name of a directory", "sub", kAccessDenied},
  };
  std::ofstream(Path("file")) << "x";
  for (const CreateFailure& c : cases) {
    OutputChannel out;
    // Opening only records the failure; the exception comes from CheckOutput. No byte was written,
    // so the location is 0.
    OutputChannelTestPeer::OpenPlain(out, Path(c.name));
    EXPECT_EQ(OutputChannelTestPeer::ErrorStatus(out), c.number) << c.what;
    try {
      out.CheckOutput();
      ADD_FAILURE() << c.what << ": no error thrown";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), c.number);
      EXPECT_EQ(e.location(), 0u);
      EXPECT_EQ(e.Report(), "Runtime error 00" + std::to_string(c.number) + " at 0000:0000.");
      EXPECT_NE(std::string(e.what()).find("cannot create " + Path(c.name)), std::string::npos)
          << e.what();
    }
  }
}

TEST_F(OutputChannelTest, ReadOnlyDirectoryIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root is not refused by permissions";
  fs::create_directory(dir_ / "ro");
  // Creating a file needs write permission on its directory, which is what is left out here.
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  OutputChannel out;
  OutputChannelTestPeer::OpenPlain(out, Path("ro/x.pov"));
  EXPECT_EQ(OutputChannelTestPeer::ErrorStatus(out), kAccessDenied);
  // TearDown restores permissions on the scratch directory alone, not below it; a file wrongly
  // created in here could otherwise not be removed.
  fs::permissions(dir_ / "ro", fs::perms::owner_all);
}

TEST_F(OutputChannelTest, TooManyOpenFiles) {
  // The system gives out the lowest free descriptor, so this finds the first unused number. Used
  // as the limit, it leaves none to give: if it is 3, only 0 to 2 are allowed, and all three are
  // taken.
  const int lowest_free = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  OutputChannel out;
  OutputChannelTestPeer::OpenPlain(out, Path("x.pov"));
  // Put back before the status is checked, so that whatever follows can open files again.
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(OutputChannelTestPeer::ErrorStatus(out), kTooManyOpenFiles);
}

TEST_F(OutputChannelTest, FullDeviceIsDiskFullAndTheStatusSticks) {
  // /dev/full opens normally and refuses every write for lack of space. With a buffer of one block
  // the 300 bytes reach it during WriteBytes, without waiting for the close.
  OutputChannel out(1);
  OutputChannelTestPeer::OpenPlain(out, "/dev/full");
  ASSERT_EQ(OutputChannelTestPeer::ErrorStatus(out), 0);
  const std::string text(300, 'x');
  out.WriteBytes(text.data(), text.size());
  EXPECT_EQ(OutputChannelTestPeer::ErrorStatus(out), kDiskFull);
  // The inner handler looks at the report and throws again, so that EXPECT_THROW still sees the
  // exception. The location is 0 because not one byte was taken.
  EXPECT_THROW(
      {
        try {
          out.CheckOutput();
        } catch (const RunTimeError& e) {
          EXPECT_EQ(e.Report(), "Runtime error 101 at 0000:0000.");
          throw;
        }
      },
      RunTimeError);
  // Nothing happens once the status is set, not even the next file's creation.
  const std::uint64_t before = out.bytes_written();
  out.WriteString("more");
  out.WriteInteger(5, 3);
  out.WriteReal(1.0L);
  out.WriteLineEnd();
  EXPECT_EQ(out.bytes_written(), before);
  out.CloseOutput();
  OutputChannelTestPeer::OpenPlain(out, Path("next.inc"));
  EXPECT_FALSE(fs::exists(Path("next.inc")));
  EXPECT_EQ(OutputChannelTestPeer::ErrorStatus(out), kDiskFull);
}

// A file-size limit makes the system take part of a write and then refuse:
// the location is the first byte it did not take.
TEST_F(OutputChannelTest, PartialWriteKeepsOnlyFullBlocks) {
  // The location is the offset split into its upper and lower 16 bits: 1000 is 0000:03E8, and
  // 70000 is 65536 + 4464, so 0001:1170. Neither limit is a multiple of 128, so the offset counts
  // bytes and not blocks.
  struct Case {
    std::size_t blocks;
    rlim_t limit;
    const char* report;
    bool background;  // written in the background: the failure is seen at the close
  } const cases[] = {
      {1, 1000, "Runtime error 101 at 0000:03E8.", false},
      {512, 70000, "Runtime error 101 at 0001:1170.", false},
      {512, 70000, "Runtime error 101 at 0001:1170.", true},
      {3, 1000, "Runtime error 101 at 0000:03E8.", true},
  };
  // By default this signal ends the process when a write would pass the size limit; ignored, it
  // lets the write fail with an error instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (const Case& c : cases) {
    OutputChannel out(c.blocks);
    if (c.background) out.WriteInBackground();
    OutputChannelTestPeer::OpenPlain(out, Path("p.inc"));
    rlimit tight = saved;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user may raise the soft
    // one again.
    tight.rlim_cur = c.limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const std::string text(200000, 'p');
    out.WriteBytes(text.data(), text.size());
    out.CloseOutput();  // does nothing once the status is set
    // Not before the close: in the background, writes still waiting could otherwise succeed under
    // the old limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(OutputChannelTestPeer::ErrorStatus(out), kDiskFull);
    try {
      out.CheckOutput();
      ADD_FAILURE() << "no error thrown";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.Report(), c.report);
    }
    out.Abandon();
  }
  std::signal(SIGXFSZ, old_handler);
}

// Large staged files take their disk space ahead of the writes where that is
// faster (ext4): whatever the way of writing, the file ends at its bytes and
// holds no reserved room beyond them.
TEST_F(OutputChannelTest, AStagedLargeFileEndsAtItsBytes) {
  struct statfs where {};
  ASSERT_EQ(statfs(dir_.c_str(), &where), 0);
  if (where.f_type != EXT4_SUPER_MAGIC) GTEST_SKIP() << "space is reserved ahead on ext4 only";
  enum class Way { kBytes, kBytesInBackground, kParts };
  for (const Way way : {Way::kBytes, Way::kBytesInBackground, Way::kParts}) {
    for (const std::size_t size : {std::size_t{(1 << 20) + 5}, std::size_t{(21 << 20) + 77}}) {
      SCOPED_TRACE(size);
      std::string text(size, 'r');
      // Marks at a distance that shares no factor with the block size, so a block lost, repeated
      // or moved shows in the comparison.
      for (std::size_t i = 0; i < size; i += 4093) text[i] = static_cast<char>('a' + i % 23);
      StagedFiles pair(dir_.string(), {"big.inc", "big.pov"});
      OutputChannel out(512);
      if (way == Way::kBytesInBackground) out.WriteInBackground();
      out.OpenOutput(pair, 0);
      // Pieces of an odd length end inside a block. The last one is shorter, but for both sizes it
      // is longer than 100 bytes, which the split into parts below relies on.
      for (std::size_t at = 0; at < size; at += 654321) {
        const std::string_view piece = std::string_view(text).substr(at, 654321);
        if (way == Way::kParts) {
          const std::string_view parts[] = {piece.substr(0, 100), piece.substr(100)};
          out.WriteParts(parts);
        } else {
          out.WriteBytes(piece.data(), piece.size());
        }
      }
      out.CloseOutput();
      out.OpenOutput(pair, 1);
      out.CloseOutput();
      // Throws on a failed write before the pair is committed.
      out.CheckOutput();
      // A result that converts to false means success; after it the text is found under its final
      // name.
      ASSERT_FALSE(pair.Commit());
      struct stat st {};
      ASSERT_EQ(stat(Path("big.inc").c_str(), &st), 0);
      EXPECT_EQ(static_cast<std::size_t>(st.st_size), size);
      // st_blocks counts units of 512 bytes. Room reserved past the end need not show in the
      // file's size, so the space in use is compared as well, with 1 MiB allowed for rounding and
      // bookkeeping.
      EXPECT_LE(static_cast<std::size_t>(st.st_blocks) * 512, size + (1 << 20));
      // Compared as a truth value so that a mismatch does not print megabytes of text.
      EXPECT_TRUE(Contents(Path("big.inc")) == text);
    }
  }
}

// Writing in the background changes when a failure is seen, never the bytes.
TEST_F(OutputChannelTest, BackgroundWritesLeaveTheSameFiles) {
  for (std::size_t blocks : {std::size_t{1}, std::size_t{3}, std::size_t{512}}) {
    // With 512 blocks, 76805 bytes fill the buffer once and leave 11269 for the close, while 1 MiB
    // fills it exactly 16 times and leaves nothing.
    for (std::size_t written :
         {std::size_t{0}, std::size_t{300}, std::size_t{128 * 600 + 5}, std::size_t{1} << 20}) {
      std::string text(written, 'b');
      for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
      OutputChannel out(blocks);
      out.WriteInBackground();
      OutputChannelTestPeer::OpenPlain(out, Path("c.inc"));
      for (std::size_t i = 0; i < text.size(); i += 100) {
        out.WriteBytes(text.data() + i, std::min<std::size_t>(100, text.size() - i));
      }
      EXPECT_EQ(out.bytes_written(), written);
      out.CloseOutput();
      EXPECT_EQ(Contents(Path("c.inc")), text) << blocks << " blocks, " << written;
    }
  }
}

// Room reserved in place hands over the full blocks before it and keeps the
// partial one in front of the new bytes.
TEST_F(OutputChannelTest, ReservedRoomFollowsTheBufferedBytes) {
  for (bool background : {false, true}) {
    SCOPED_TRACE(background ? "in the background" : "in place");
    OutputChannel out(3);  // 384 bytes
    if (background) out.WriteInBackground();
    OutputChannelTestPeer::OpenPlain(out, Path("r.inc"));
    out.WriteBytes(std::string(300, 'a').data(), 300);
    // 300 + 200 bytes exceed the 384. Handing over two full blocks, 256 bytes, leaves 44 in front
    // of the room, and 244 fit.
    char* room = out.Reserve(200);
    ASSERT_NE(room, nullptr);
    std::memset(room, 'b', 150);
    // Only the bytes committed count; the other 50 reserved never reach the file.
    out.Commit(150);
    EXPECT_EQ(out.bytes_written(), 450u);
    // A refusal loses nothing: the 450 bytes accepted so far still arrive at the close.
    EXPECT_EQ(out.Reserve(300), nullptr) << "more than the buffer can offer";
    out.CloseOutput();
    EXPECT_EQ(Contents(Path("r.inc")), std::string(300, 'a') + std::string(150, 'b'));
  }
  OutputChannel failed(3);
  OutputChannelTestPeer::OpenPlain(failed, "/dev/full");
  // 400 bytes overflow the 384, so the device refuses the full buffer and the status is set. From
  // then on even a small Reserve returns null, and a caller has to test for it before writing.
  failed.WriteBytes(std::string(400, 'x').data(), 400);
  EXPECT_EQ(failed.Reserve(10), nullptr);
}

}  // namespace
}  // namespace hillcast
