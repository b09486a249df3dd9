/*
 * Checks that a set of staged output files appears under its final names together at the commit,
 * or leaves the names as they were. The usual path is to plant earlier files, build a StagedFiles,
 * create each member in turn, write through its descriptor, and then commit, abandon or simply
 * drop the object. The tests judge the result by the bytes read back and by a full listing of the
 * folder, where a forgotten temporary would show. Create and Commit return a StagingFailure that
 * tests false on success, hence the many ASSERT_FALSE calls.
 */
#include "output/files/staged_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace hillcast {

// What the tests see of the staging beyond the public interface.
class StagedFilesTestPeer {
 public:
  static bool HasVisibleTemporary(const StagedFiles& files, int member) {
    return files.has_visible_temporary(member);
  }
};

namespace {

namespace fs = std::filesystem;

// These words become the suffixes of the test names at the end, so they must differ and hold only
// letters, digits and underscores, as googletest demands.
const char* StagingName(Staging how) { return how == Staging::kUnnamed ? "Unnamed" : "Named"; }

}  // namespace

// googletest finds this by argument-dependent lookup, which does not search unnamed namespaces.
// That is why the unnamed namespace is closed before it and reopened after.
void PrintTo(Staging how, std::ostream* out) { *out << StagingName(how); }

namespace {

// Each test works in a scratch folder of its own, once for each way of
// making the temporary files.
class StagedFilesTest : public ::testing::TestWithParam<Staging> {
 protected:
  fs::path At(const std::string& name) const { return dir_ / name; }
  std::string Read(const std::string& name) const { return testing::ReadFile(At(name)); }
  void Plant(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // next step. An earlier file is truncated.
    std::ofstream(At(name), std::ios::binary) << text;
  }
  // The iterator skips only "." and "..", so hidden temporaries are listed too.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  // A pair for a.inc and a.pov, both created and written.
  void Stage(StagedFiles& pair, const std::string& mesh, const std::string& scene) const {
    const std::string* texts[2] = {&mesh, &scene};
    for (int m = 0; m < 2; ++m) {
      // A fatal assertion leaves only this helper, which has to return void for it.
      ASSERT_FALSE(pair.Create(m)) << pair.name(m);
      ASSERT_EQ(write(pair.descriptor(m), texts[m]->data(), texts[m]->size()),
                static_cast<ssize_t>(texts[m]->size()));
    }
  }
  // The order of the names sets the member numbers: a.inc is 0 and a.pov is 1, which the failure
  // tests rely on.
  StagedFiles MakePair() const {
    return StagedFiles(dir_.string(), {"a.inc", "a.pov"}, GetParam());
  }

  testing::TempDir scratch_;
  // Initialised from scratch_, so it must stay declared after it.
  const fs::path dir_ = scratch_.path();
};

TEST_P(StagedFilesTest, CommitPutsBothFilesInPlaceWithTheUsualMode) {
  Plant("a.inc", "earlier mesh");
  // The mask belongs to the whole process, so it is put back before the checks, whose assertions
  // could leave the test early.
  const mode_t old_mask = umask(027);
  {
    StagedFiles pair = MakePair();
    Stage(pair, "new mesh", "new scene");
    EXPECT_EQ(Read("a.inc"), "earlier mesh") << "nothing changes before the commit";
    EXPECT_FALSE(pair.Commit());
  }
  umask(old_mask);
  EXPECT_EQ(Read("a.inc"), "new mesh");
  EXPECT_EQ(Read("a.pov"), "new scene");
  EXPECT_EQ(Entries(), (std::set<std::string>{"a.inc", "a.pov"}));
  for (const char* name : {"a.inc", "a.pov"}) {
    struct stat st {};
    ASSERT_EQ(lstat(At(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // A plain new file asks for 0666, and the mask 027 takes away group write and all rights of
    // others: 0666 & ~027 = 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
  }
}

TEST_P(StagedFilesTest, UnnamedTemporariesShowNothingUntilTheCommit) {
  StagedFiles pair = MakePair();
  Stage(pair, "m", "s");
  // Asking for unnamed files may still give named ones, so the peer tells which happened. In that
  // case, as with kNamed, one dot name per member is expected.
  if (GetParam() == Staging::kUnnamed && !StagedFilesTestPeer::HasVisibleTemporary(pair, 0)) {
    EXPECT_TRUE(Entries().empty());
  } else {
    EXPECT_EQ(Entries().size(), 2u);
    for (const std::string& name : Entries()) EXPECT_EQ(name[0], '.') << "hidden: " << name;
  }
}

// Every way of not committing: the earlier files stay byte for byte, and no
// temporary is left.
TEST_P(StagedFilesTest, AStopLeavesTheEarlierPairAndNothingElse) {
  struct Case {
    const char* what;
    int created;  // members created before the stop
    bool written;
  } const cases[] = {{"before anything", 0, false},
                     {"with the scene file open", 1, true},
                     {"with both open", 2, true},
                     {"with both open, empty", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plant("a.inc", "earlier mesh\r\n");
    Plant("a.pov", "earlier scene\r\n");
    {
      // Neither Commit nor Abandon is called: the end of this block alone must clear the
      // temporaries, so the checks have to come after it.
      StagedFiles pair = MakePair();
      for (int m = 0; m < c.created; ++m) {
        ASSERT_FALSE(pair.Create(m));
        if (c.written) {
          ASSERT_EQ(write(pair.descriptor(m), "xxxx", 4), 4);
        }
      }
    }
    EXPECT_EQ(Read("a.inc"), "earlier mesh\r\n");
    EXPECT_EQ(Read("a.pov"), "earlier scene\r\n");
    EXPECT_EQ(Entries(), (std::set<std::string>{"a.inc", "a.pov"}));
  }
}

// Whatever stands at an output name is replaced, never opened or followed.
TEST_P(StagedFilesTest, LinksAndFifosAtTheNamesAreReplaced) {
  const fs::path outside = dir_ / "outside";
  fs::create_directory(outside);
  std::ofstream(outside / "victim", std::ios::binary) << "not ours";
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture and get the outside folder as an
    // argument.
    void (*plant)(const fs::path& at, const fs::path& outside);
  } const cases[] = {
      {"a symbolic link to a file elsewhere",
       [](const fs::path& at, const fs::path& o) { fs::create_symlink(o / "victim", at); }},
      {"a dangling symbolic link",
       [](const fs::path& at, const fs::path& o) { fs::create_symlink(o / "none", at); }},
      {"a symbolic link to a folder",
       [](const fs::path& at, const fs::path& o) { fs::create_symlink(o, at); }},
      {"a FIFO",
       [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes a link itself, not its target, and does nothing when the name is free, as in the
    // first round.
    fs::remove(At("a.inc"));
    fs::remove(At("a.pov"));
    c.plant(At("a.inc"), outside);
    c.plant(At("a.pov"), outside);
    // The links and FIFOs are already there at creation, so both Create and Commit meet them.
    // Opening the FIFO for writing would block, as nothing reads from it.
    StagedFiles pair = MakePair();
    Stage(pair, "mesh", "scene");
    ASSERT_FALSE(pair.Commit());
    // symlink_status does not follow links. Reading the text alone would also succeed through a
    // link left in place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(At("a.inc"))));
    EXPECT_EQ(Read("a.inc"), "mesh");
    EXPECT_EQ(Read("a.pov"), "scene");
    EXPECT_EQ(Entries(), (std::set<std::string>{"a.inc", "a.pov", "outside"}));
    std::ifstream victim(outside / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "not ours");
    // Still only the victim: nothing was created through the dangling link or moved in through the
    // link to the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  }
}

TEST_P(StagedFilesTest, AFolderAtANameIsRefusedAtCreation) {
  fs::create_directory(At("a.pov"));
  StagedFiles pair = MakePair();
  ASSERT_FALSE(pair.Create(0));
  const StagingFailure f = pair.Create(1);
  EXPECT_EQ(f.error, EISDIR);
  EXPECT_EQ(f.member, 1);
  EXPECT_STREQ(f.action, "cannot create");
  // No byte of a.pov has been written yet.
  EXPECT_EQ(f.location, 0u);
  // The pair is still alive at the listing below, so Abandon itself must remove a.inc's temporary,
  // not the destructor.
  pair.Abandon();
  EXPECT_EQ(Entries(), (std::set<std::string>{"a.pov"}));
}

// The second rename fails (a folder appeared at its name): the first name is
// given back what it held, or nothing when it held nothing.
TEST_P(StagedFilesTest, AFailedCommitPutsTheEarlierFilesBack) {
  for (const bool earlier_mesh : {true, false}) {
    SCOPED_TRACE(earlier_mesh ? "an earlier include file" : "no earlier include file");
    fs::remove_all(At("a.inc"));
    fs::remove_all(At("a.pov"));
    if (earlier_mesh) Plant("a.inc", "earlier mesh");
    StagedFiles pair = MakePair();
    // The texts are 14 bytes and 1 byte long, so the location 1 expected below can only come from
    // a.pov.
    Stage(pair, "new mesh, 17 b", "s");
    // The folder must appear after Stage, since Create would already refuse it. Now a.inc is
    // renamed first and has to be undone when a.pov fails.
    fs::create_directory(At("a.pov"));
    const StagingFailure f = pair.Commit();
    EXPECT_EQ(f.error, EISDIR);
    EXPECT_EQ(f.member, 1);
    EXPECT_STREQ(f.action, "cannot replace");
    EXPECT_EQ(f.location, 1u);  // a.pov's length, as for a failed close
    EXPECT_TRUE(fs::is_directory(At("a.pov")));
    if (earlier_mesh) {
      EXPECT_EQ(Read("a.inc"), "earlier mesh");
      EXPECT_EQ(Entries(), (std::set<std::string>{"a.inc", "a.pov"}));
    } else {
      EXPECT_EQ(Entries(), (std::set<std::string>{"a.pov"}));
    }
  }
}

// The commit waits for a lock held on the folder by another run's commit.
TEST_P(StagedFilesTest, TheCommitHoldsTheFolderLock) {
  // A flock lock belongs to the open file description, so this separate open conflicts with the
  // commit's lock even within one process.
  const int other = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  StagedFiles pair = MakePair();
  Stage(pair, "m", "s");
  std::atomic<bool> done{false};
  std::thread committer([&] {
    EXPECT_FALSE(pair.Commit());
    done = true;
  });
  // A committer thread that starts late can only hide a missing lock, not fail a correct commit.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // EXPECT rather than ASSERT: returning here would destroy a joinable thread, which ends the
  // program.
  EXPECT_FALSE(done) << "committed while another run held the lock";
  EXPECT_FALSE(fs::exists(At("a.inc")));
  // Must come before the join, which would otherwise wait for a commit that waits for this lock.
  flock(other, LOCK_UN);
  committer.join();
  close(other);
  EXPECT_EQ(Read("a.inc"), "m");
}

// Sets of one and of three files: the pair's rules for any number. The
// last member's rename fails (a folder at its name): every earlier member
// gets back what its name held.
TEST_P(StagedFilesTest, SetsOfAnySizeCommitAsOne) {
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"s.obj"}, std::vector<std::string>{"t.a", "t.b", "t.c"}}) {
    SCOPED_TRACE(names.size());
    for (const std::string& name : names) Plant(name, "earlier " + name);
    {
      StagedFiles files(dir_.string(), names, GetParam());
      ASSERT_EQ(files.size(), static_cast<int>(names.size()));
      for (int m = 0; m < files.size(); ++m) {
        ASSERT_FALSE(files.Create(m));
        const std::string text = "new " + names[m];
        ASSERT_EQ(write(files.descriptor(m), text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
      }
      ASSERT_FALSE(files.Commit());
    }
    for (const std::string& name : names) EXPECT_EQ(Read(name), "new " + name);
    {
      StagedFiles files(dir_.string(), names, GetParam());
      // Nothing is written to this second set, so a member wrongly left in place would read as
      // empty instead of "new ...".
      for (int m = 0; m < files.size(); ++m) ASSERT_FALSE(files.Create(m));
      // The first commit left a regular file here, which must go before a folder can take its
      // name, and only after Create has accepted the name.
      fs::remove(At(names.back()));
      fs::create_directory(At(names.back()));
      const StagingFailure f = files.Commit();
      EXPECT_EQ(f.error, EISDIR);
      EXPECT_EQ(f.member, files.size() - 1);
    }
    // Leaves out the last member, now a folder. For the set of one file the loop does not run.
    for (std::size_t m = 0; m + 1 < names.size(); ++m) {
      EXPECT_EQ(Read(names[m]), "new " + names[m]);
    }
    // With the output names gone, whatever is still listed came from the staging itself.
    for (const std::string& name : names) fs::remove_all(At(name));
    EXPECT_TRUE(Entries().empty()) << "a temporary or the journal was left";
  }
}

INSTANTIATE_TEST_SUITE_P(Staging, StagedFilesTest,
                         ::testing::Values(Staging::kUnnamed, Staging::kNamed),
                         [](const ::testing::TestParamInfo<Staging>& p) {
                           return std::string(StagingName(p.param));
                         });

}  // namespace
}  // namespace hillcast
