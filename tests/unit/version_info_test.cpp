// Version information of files: the program's own, system files, and version resources
// built here and written into a copy of this test program.
#include "system/version_info.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/fixture_client.h"

namespace tarvik {
namespace {

// One node of a VS_VERSIONINFO block: key, value (text or binary) and children.
struct Node {
  // Goes in as UTF-16 with a terminating zero that Build adds, so the key here has none.
  std::wstring key;
  ByteSet value;
  bool text = false;
  // Lets a node claim a length of its own: the tables store 0, and one case stores 0 for an empty
  // text.
  int valueLength = -1;  // as stored; -1: the value's own length (characters for text)
  // The default lets the helpers leave children out of the braces.
  std::vector<Node> children = {};
};

// Padding counts from the start of b, so it is right only while b begins at a 4-byte boundary of
// the finished block; Build sees to that.
void Align(ByteSet& b) {
  while (b.size() % 4) b.push_back(0);
}

// Low byte first, and only the low 16 bits of v are kept. Both bytes must already exist: this
// overwrites and never grows the block.
void PutWord(ByteSet& b, std::size_t at, std::size_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Writes exactly the units of s, low byte first. A terminating zero has to be part of s, which is
// why callers append L'\0' themselves.
void AppendWide(ByteSet& b, const std::wstring& s) {
  for (wchar_t c : s) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
}

// Builds depth first: header, key, padding, value, then each child on a 4-byte boundary. For
// String(L"FileVersion", L"2.5") the header takes 6 bytes and the key 24, padded from 30 to 32;
// the value adds 8, so the length word is 40 and the value length 4.
ByteSet Build(const Node& n) {
  // Room for three words, the total length, value length and type, filled in at the end because
  // the total is known only then.
  ByteSet b(6, 0);
  AppendWide(b, n.key + L'\0');
  Align(b);
  b.insert(b.end(), n.value.begin(), n.value.end());
  for (const Node& child : n.children) {
    Align(b);
    // The child pads itself from its own offset 0. That stays correct in the parent because Align
    // has just put its start on a multiple of 4.
    const ByteSet c = Build(child);
    b.insert(b.end(), c.begin(), c.end());
  }
  // Text values are counted in UTF-16 units, binary ones in bytes: a translation list of two pairs
  // has length 8, not 4.
  const std::size_t ownLength = n.text ? n.value.size() / 2 : n.value.size();
  // Padding between children counts in the parent's length, but none is added after the last
  // child.
  PutWord(b, 0, b.size());
  PutWord(b, 2, n.valueLength >= 0 ? static_cast<std::size_t>(n.valueLength) : ownLength);
  PutWord(b, 4, n.text ? 1 : 0);
  return b;
}

// With terminated false both the value and its stored length leave out the zero: "Tarvik" is then
// 6 units instead of 7.
Node String(const std::wstring& key, const std::wstring& value, bool terminated = true) {
  Node n{key, {}, true};
  AppendWide(n.value, terminated ? value + L'\0' : value);
  return n;
}

// The key is the language and the code page as eight hex digits: 0x0804 with 1200 (0x04B0) is
// "080404B0". A table has no value of its own, only its strings as children.
Node Table(const std::wstring& key, std::vector<Node> strings) { return Node{key, {}, true, 0, std::move(strings)}; }

Node Translations(const std::vector<std::pair<WORD, WORD>>& entries) {
  Node var{L"Translation", {}, false};
  // Language first, then code page: {0x0804, 1200} becomes the bytes 04 08 B0 04.
  for (const auto& e : entries)
    for (WORD w : {e.first, e.second}) {
      var.value.push_back(static_cast<std::uint8_t>(w));
      var.value.push_back(static_cast<std::uint8_t>(w >> 8));
    }
  return Node{L"VarFileInfo", {}, true, 0, {var}};
}

// The whole block: fixed information, the string tables, and the translations when given.
ByteSet VersionBlock(std::vector<Node> tables, const std::vector<std::pair<WORD, WORD>>* translations) {
  // Only the signature and structure version are set; the file and product version numbers stay 0,
  // so the texts the tests expect come from the string tables.
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = VS_FFI_SIGNATURE;
  fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  Node root{L"VS_VERSION_INFO", {}, false};
  const auto* f = reinterpret_cast<const std::uint8_t*>(&fixed);
  root.value.assign(f, f + sizeof fixed);
  root.children.push_back(Node{L"StringFileInfo", {}, true, 0, std::move(tables)});
  // A null pointer leaves VarFileInfo out altogether, which is not the same as a translation list
  // with no entries.
  if (translations) root.children.push_back(Translations(*translations));
  return Build(root);
}

// A copy of this test program whose only resource is the given version block (none when
// empty).
class VersionInfoTest : public ::testing::Test {
 protected:
  // One copy serves the whole suite, and the process ID in its name keeps test runs at the same
  // time apart. The running program's own file could not be rewritten.
  static void SetUpTestSuite() {
    copy_ = testsupport::TempPath("tarvik_version_" + std::to_string(GetCurrentProcessId()) + ".exe");
    ASSERT_TRUE(CopyFileA(testsupport::ProgramPath().c_str(), copy_.c_str(), FALSE));
  }
  static void TearDownTestSuite() { DeleteFileA(copy_.c_str()); }

  // Each call rewrites the same file and returns the same path, so a block must be read before the
  // next call replaces it. The checks are EXPECT because ASSERT needs a function returning void.
  static const Text& WithVersion(const ByteSet& block) {
    // TRUE drops the resources already in the file, so nothing of an earlier block or of the
    // program's own version remains.
    HANDLE update = BeginUpdateResourceA(copy_.c_str(), TRUE);
    EXPECT_TRUE(update);
    if (!block.empty()) {
      EXPECT_TRUE(UpdateResourceA(update, RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO),
                                  MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<std::uint8_t*>(block.data()),
                                  static_cast<DWORD>(block.size())));
    }
    // FALSE means do not discard: the file is written only here.
    EXPECT_TRUE(EndUpdateResourceA(update, FALSE));
    return copy_;
  }

  // The names depend on the Windows language, so expected values are asked of the system instead
  // of spelled out.
  static Text LanguageName(WORD language) {
    char name[256] = {};
    VerLanguageNameA(language, name, sizeof name);
    return name;
  }

 private:
  static Text copy_;
};

Text VersionInfoTest::copy_;

using F = FileVersionInfo;

// The table for the first pair stands second in the block, so taking the first table or the
// default 040904E4 would fail here. The language list still names both pairs, in order.
TEST_F(VersionInfoTest, TheFirstTranslationNamesTheTable) {
  const std::vector<std::pair<WORD, WORD>> translations = {{0x0804, 1200}, {0x0409, 1252}};
  const ByteSet block = VersionBlock({Table(L"040904E4", {String(L"FileDescription", L"the second table")}),
                                      Table(L"080404B0", {String(L"FileVersion", L"2.5"),
                                                          String(L"FileDescription", L"进程检视工具"),
                                                          String(L"InternalName", L"tarvik"),
                                                          String(L"CompanyName", L"Tarvik 开发者"),
                                                          String(L"LegalCopyright", L"(c) Tarvik"),
                                                          String(L"OriginalFilename", L"Tarvik.exe"),
                                                          String(L"productname", L"Tarvik"),
                                                          String(L"ProductVersion", L"2.5.1"),
                                                          String(L"Comments", L"a comment")})},
                                     &translations);
  FileVersionInfo info;
  ASSERT_TRUE(ReadFileVersionInfo(WithVersion(block), info));
  EXPECT_EQ("2.5", info[F::kFileVersion]);
  EXPECT_EQ("进程检视工具", info[F::kFileDescription]) << "in the ANSI code page";
  EXPECT_EQ("tarvik", info[F::kInternalName]);
  EXPECT_EQ("Tarvik 开发者", info[F::kCompanyName]);
  EXPECT_EQ("(c) Tarvik", info[F::kLegalCopyright]);
  EXPECT_EQ("", info[F::kLegalTrademarks]) << "not in the table";
  EXPECT_EQ("Tarvik.exe", info[F::kOriginalFilename]);
  EXPECT_EQ("Tarvik", info[F::kProductName]) << "keys match whatever their case";
  EXPECT_EQ("2.5.1", info[F::kProductVersion]);
  EXPECT_EQ(LanguageName(0x0804) + ", " + LanguageName(0x0409), info[F::kLanguages]);
  EXPECT_EQ("a comment", info[F::kComments]);
}

TEST_F(VersionInfoTest, TablesWithoutATranslationOrWithoutTheirKeys) {
  // 1252 is 0x04E4, so this pair asks for table 040704E4.
  const std::vector<std::pair<WORD, WORD>> german = {{0x0407, 1252}};
  const struct {
    const char* name;
    ByteSet block;
    Text description, product, languages;
  } cases[] = {
      {"no translation table: the 040904E4 table",
       VersionBlock({Table(L"080404b0", {String(L"FileDescription", L"other")}),
                     Table(L"040904e4", {String(L"FileDescription", L"without"), String(L"ProductName", L"P")})},
                    nullptr),
       "without", "P", ""},
      {"no translation table and no 040904E4 table",
       VersionBlock({Table(L"080404b0", {String(L"FileDescription", L"other")})}, nullptr), "", "", ""},
      {"a translation whose table is missing",
       VersionBlock({Table(L"040904E4", {String(L"FileDescription", L"other")})}, &german), "", "",
       LanguageName(0x0407)},
      {"an empty value and one without its terminating zero",
       VersionBlock({Table(L"040704e4", {Node{L"FileDescription", {}, true, 0}, String(L"ProductName", L"Tarvik", false),
                                         String(L"Comments", L"after")})},
                    &german),
       "", "Tarvik", LanguageName(0x0407)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileVersionInfo info;
    // Filled beforehand to show that a successful read also clears the texts the block does not
    // have.
    for (Text& t : info.texts) t = "stale";
    ASSERT_TRUE(ReadFileVersionInfo(WithVersion(c.block), info));
    EXPECT_EQ(c.description, info[F::kFileDescription]);
    EXPECT_EQ(c.product, info[F::kProductName]);
    EXPECT_EQ(c.languages, info[F::kLanguages]);
    EXPECT_EQ("", info[F::kCompanyName]);
  }
}

TEST_F(VersionInfoTest, NoVersionResourceNoFileOrNoPathEmptiesEverything) {
  // The copy without resources is made once, as the list is built; the loop then holds its path.
  for (const Text& path : {WithVersion(ByteSet()), Text("C:\\no\\such\\file.exe"), Text()}) {
    SCOPED_TRACE(path);
    FileVersionInfo info;
    for (Text& t : info.texts) t = "stale";
    EXPECT_FALSE(ReadFileVersionInfo(path, info));
    for (const Text& t : info.texts) EXPECT_EQ("", t);
  }
}

// Other programs' files are read too: a damaged block reads as whatever Windows makes of
// it, without a crash.
TEST_F(VersionInfoTest, DamagedBlocksNeverCrash) {
  const std::vector<std::pair<WORD, WORD>> translations = {{0x0409, 1252}};
  const ByteSet whole = VersionBlock(
      {Table(L"040904e4", {String(L"FileDescription", L"whole"), String(L"CompanyName", L"Tarvik")})}, &translations);
  // At most twelve cuts, the first leaving just the length word. That word keeps the whole block's
  // length, so every cut claims more bytes than it has.
  for (std::size_t n = 2; n < whole.size(); n += 1 + whole.size() / 12) {
    ByteSet cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    FileVersionInfo info;
    // The result is left unchecked, since either answer is acceptable for a damaged block.
    ReadFileVersionInfo(WithVersion(cut), info);
  }
  // Lengths claiming more than there is, at every level.
  std::mt19937 random(11);
  // One to three words per round, at even offsets up to four bytes before the end, so PutWord
  // stays inside the block. Keys and values are hit as well as lengths. Odd rounds write 0xFFFF,
  // even ones a random word.
  for (int round = 0; round < 40; ++round) {
    ByteSet damaged = whole;
    for (int i = 1 + static_cast<int>(random() % 3); i > 0; --i)
      PutWord(damaged, (random() % (damaged.size() / 2 - 1)) * 2, round % 2 ? 0xFFFF : random() % 0x10000);
    FileVersionInfo info;
    ReadFileVersionInfo(WithVersion(damaged), info);
  }
}

TEST(VersionInfoFiles, TheProgramsOwnAndTheSystemsFiles) {
  FileVersionInfo info;
  // These texts must match the version resource linked into the test program, so change both
  // together.
  ASSERT_TRUE(ReadFileVersionInfo(testsupport::ProgramPath(), info));
  EXPECT_EQ("1.0.0", info[F::kFileVersion]);
  EXPECT_EQ("Tarvik window and process inspector", info[F::kFileDescription]);
  EXPECT_EQ("Tarvik", info[F::kInternalName]);
  EXPECT_EQ("Tarvik developers", info[F::kCompanyName]);
  EXPECT_EQ("Tarvik.exe", info[F::kOriginalFilename]);
  EXPECT_EQ("Tarvik", info[F::kProductName]);
  EXPECT_FALSE(info[F::kLanguages].empty()) << "the language of the one translation";
  EXPECT_EQ("", info[F::kComments]);

  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  // Their texts vary between Windows versions, so they are only required not to be empty.
  for (const char* name : {"kernel32.dll", "user32.dll", "shell32.dll"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ReadFileVersionInfo(Text(system) + "\\" + name, info));
    EXPECT_FALSE(info[F::kFileVersion].empty());
    EXPECT_FALSE(info[F::kCompanyName].empty());
    EXPECT_FALSE(info[F::kLanguages].empty());
  }
}

}  // namespace
}  // namespace tarvik
