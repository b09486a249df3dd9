// Writes of nothing: a row, a band or a part without text hands the system
// nothing and must never be taken for a full disk, wherever the text so far
// ends (on a 128-byte block boundary above all, where nothing stays buffered).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "output/files/background_writer.h"
#include "output/files/output_channel.h"
#include "output_channel_test_peer.h"

namespace hillcast {
namespace {

namespace fs = std::filesystem;

class EmptyWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hillcast-empty-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

// Text of the given length that shows where each byte came from.
std::string Text(std::size_t size, char first) {
  std::string text(size, first);
  for (std::size_t i = 0; i < size; i += 5) text[i] = static_cast<char>(first + 1 + i % 7);
  return text;
}

// Part lengths, with empty parts at the front, between, at the end, and more
// empty parts in a row than one gathered write can take (1024).
const std::vector<std::vector<std::size_t>> kPartLengths = {
    {},
    {0},
    {0, 0, 0},
    {0, 5},
    {5, 0},
    {0, 5, 0, 3, 0},
    {0, 128, 0},
    std::vector<std::size_t>(2000, 0),
    [] {
      std::vector<std::size_t> v(2000, 0);
      v.push_back(1);
      return v;
    }(),
    [] {
      std::vector<std::size_t> v{1};
      v.resize(2001, 0);
      return v;
    }(),
    [] {
      std::vector<std::size_t> v(1024, 0);
      v.push_back(7);
      v.resize(2600, 0);
      v.push_back(300);
      return v;
    }(),
};

TEST_F(EmptyWritesTest, AGatheredWritePassesOverEmptyParts) {
  for (std::size_t k = 0; k < kPartLengths.size(); ++k) {
    const std::vector<std::size_t>& lengths = kPartLengths[k];
    SCOPED_TRACE("case " + std::to_string(k) + ": " + std::to_string(lengths.size()) + " parts");
    std::vector<std::string> texts;
    std::vector<iovec> parts;
    std::string expected;
    for (const std::size_t n : lengths)
      texts.push_back(Text(n, static_cast<char>('a' + texts.size() % 20)));
    for (std::string& t : texts) {
      parts.push_back({t.data(), t.size()});
      expected += t;
    }
    const int fd = ::open(Path("g").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const BackgroundWriter::Result r = WriteFully(fd, parts.data(), parts.size());
    ::close(fd);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.done, expected.size());
    EXPECT_EQ(Contents(Path("g")), expected);
  }
}

TEST_F(EmptyWritesTest, WritingNothingSucceeds) {
  const int fd = ::open(Path("n").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const BackgroundWriter::Result r = WriteFully(fd, "x", 0);
  ::close(fd);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.done, 0u);
}

// Rows without text after text that ends anywhere around a block boundary,
// with a buffer of one block (every row reaches the system) and of many, in
// place and in the background: the file holds the text, the status stays 0.
TEST_F(EmptyWritesTest, EmptyRowsAfterAnyAmountOfText) {
  for (const std::size_t before : {0, 1, 127, 128, 129, 256, 300, 128 * 512}) {
    for (const std::size_t blocks : {1, 3, 512}) {
      for (const bool background : {false, true}) {
        for (std::size_t k = 0; k < kPartLengths.size(); k += 1) {
          if (kPartLengths[k].size() > 10 && blocks != 3) continue;  // the long lists once
          SCOPED_TRACE(std::to_string(before) + " bytes before, " + std::to_string(blocks) +
                       " blocks, case " + std::to_string(k) + (background ? ", background" : ""));
          std::vector<std::string> texts;
          for (const std::size_t n : kPartLengths[k]) texts.push_back(Text(n, 'k'));
          const std::vector<std::string_view> row(texts.begin(), texts.end());
          const std::vector<std::string_view> empty_row(3, std::string_view());
          OutputChannel out(blocks);
          if (background) out.WriteInBackground();
          OutputChannelTestPeer::OpenPlain(out, Path("r.inc"));
          const std::string head = Text(before, 'A');
          out.WriteBytes(head.data(), head.size());
          out.WriteParts(empty_row);
          out.WriteParts(row);
          out.WriteParts(empty_row);
          out.WriteParts({});
          out.WriteString("}\r\n");
          out.CloseOutput();
          EXPECT_EQ(OutputChannelTestPeer::ErrorStatus(out), 0);
          std::string expected = head;
          for (const std::string& t : texts) expected += t;
          expected += "}\r\n";
          EXPECT_EQ(Contents(Path("r.inc")), expected);
        }
      }
    }
  }
}

}  // namespace
}  // namespace hillcast
