// Reads and writes by product, heap values and enumerations.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ini_fixture.h"
#include "pyxcfl/paths.h"

namespace pyxcfl_ini_test {
namespace {

constexpr u32 kVand = 33;  // has an INI directory in the test's registry
constexpr u32 kKopa = 88;  // has none

// Gives each test a registry in which one product has an INI directory, and a path cache attached
// to that registry. Tests reach files either by product number or, through the base class, by
// path.
class ProductFiles : public IniTest {
 protected:
  // The base class with its host is complete and iniDir_ is set before this body runs, so Path()
  // and host() can be used here. Only iniDir_ itself is made here, not the "ini" directory below
  // it in which the tests expect their files.
  ProductFiles() {
    mkdir(iniDir_.c_str(), 0755);
    Reattach("basekit.vardatapath=" + host().path() + "/var\nvand.inipath=" + iniDir_ + "\n");
  }
  // Runs before the base class destroys host_, so the cache is detached while its host still
  // exists.
  ~ProductFiles() override { InstallPathCacheDetach(); }
  // The order matters: the host takes the new registry first, and the cache is then detached and
  // attached again so that it does not go on with paths from the former one.
  void Reattach(const std::string& registry) {
    EXPECT_TRUE(host().Reattach(registry));
    InstallPathCacheDetach();
    EXPECT_EQ(InstallPathCacheAttach(), TRUE);
  }
  const std::string iniDir_ = Path("vand");
};

TEST_F(ProductFiles, ThePathIsTheProductsIniDirectoryIniAndTheName) {
  const u32 value = 42;
  ASSERT_EQ(WriteINIPIDFileValue("s", "k", INI_TYPE_U32, &value, 4, kVand, "app.ini", TRUE), 0);
  EXPECT_EQ(Slurp(iniDir_ + "/ini/app.ini"), "[s]\nk=42\n");
  u32 back = 0;
  u32 size = 4;
  EXPECT_EQ(
      ReadINIPIDFileValue("s", "k", INI_TYPE_U32, &back, &size, nullptr, 0, kVand, "app.ini", TRUE),
      SUPT_STATUS_SUCCESS);
  EXPECT_EQ(back, 42u);

  for (u32 product : {kKopa, 12345u}) {
    // A product without an INI directory is a plain failure for reads and writes alike, not a
    // missing section or key.
    EXPECT_EQ(ReadINIPIDFileValue("s", "k", INI_TYPE_U32, &back, &size, nullptr, 0, product,
                                  "app.ini", TRUE),
              SUPT_STATUS_FAILURE);
    EXPECT_EQ(WriteINIPIDFileValue("s", "k", INI_TYPE_U32, &value, 4, product, "app.ini", TRUE),
              SUPT_STATUS_FAILURE);
  }
  // The directory, "/ini/" and the name may take 254 bytes.
  const std::size_t room = 254 - iniDir_.size() - 5;
  const std::string fits(room, 'f');
  const std::string tooLong(room + 1, 'f');
  EXPECT_EQ(WriteINIPIDFileValue("s", "k", INI_TYPE_U32, &value, 4, kVand, fits.c_str(), TRUE), 0);
  EXPECT_EQ(WriteINIPIDFileValue("s", "k", INI_TYPE_U32, &value, 4, kVand, tooLong.c_str(), TRUE),
            SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(ReadINIPIDFileValue("s", "k", INI_TYPE_U32, &back, &size, nullptr, 0, kVand,
                                tooLong.c_str(), TRUE),
            SUPT_STATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(
      ReadINIPIDFileValue("s", "k", INI_TYPE_U32, &back, &size, nullptr, 0, kVand, nullptr, TRUE),
      SUPT_STATUS_BAD_PARAMETER);
  EXPECT_EQ(WriteINIPIDFileValue("s", "k", 99, &value, 4, kVand, "app.ini", TRUE),
            SUPT_STATUS_BAD_PARAMETER);
}

// An owned copy of a heap result. The flag present keeps a null result apart from an empty text.
struct HeapValue {
  bool present;
  std::string text;
  u32 size;
};

HeapValue ReadHeap(const std::string& path, const char* key, const char* fallback) {
  // No case expects 12345, so a call that left the size alone would show.
  u32 size = 12345;
  astring* value = ReadINISectionKeyUTF8Value("s", key, fallback, &size, path.c_str(), TRUE);
  HeapValue result{value != nullptr, value != nullptr ? value : "", size};
  // The caller owns the returned block. Its text has been copied into result by now, and free
  // accepts the null of a missing value.
  std::free(value);
  return result;
}

TEST_F(ProductFiles, HeapValues) {
  // Larger than the 8192 bytes of a text value, yet "long=" and 8300 bytes stay below the 8450 at
  // which a line is cut, so the whole value is still on one piece.
  const std::string longValue(8300, 'L');
  std::string path = Make("heap.ini", "[s]\nk=v\nlong=" + longValue + "\n");
  HeapValue v = ReadHeap(path, "k", nullptr);
  EXPECT_TRUE(v.present);
  EXPECT_EQ(v.text, "v");
  EXPECT_EQ(v.size, 2u);
  // Past the first 8193 bytes the value is read again into a buffer of its size.
  v = ReadHeap(path, "long", nullptr);
  EXPECT_TRUE(v.present);
  EXPECT_TRUE(v.text == longValue);
  EXPECT_EQ(v.size, 8301u);
  v = ReadHeap(path, "missing", "fallback");
  EXPECT_TRUE(v.present);
  EXPECT_EQ(v.text, "fallback");
  EXPECT_EQ(v.size, 9u);
  v = ReadHeap(path, "missing", nullptr);
  EXPECT_FALSE(v.present);
  EXPECT_EQ(v.size, 0u);
  u32 size = 5;
  // A null path gives no value, and the size is cleared from 5 to 0 rather than left as it was.
  EXPECT_EQ(ReadINISectionKeyUTF8Value("s", "k", nullptr, &size, nullptr, TRUE), nullptr);
  EXPECT_EQ(size, 0u);
  astring* noSize = ReadINISectionKeyUTF8Value("s", "k", nullptr, nullptr, path.c_str(), TRUE);
  ASSERT_NE(noSize, nullptr);
  std::free(noSize);
}

// The first two table entries hold the answers for a text that matches no entry, -1, and for a
// missing key, -2. Names match without regard to case, so "Green" finds "green" and gives 2. The
// entry with a null name must be passed over without harm.
TEST_F(ProductFiles, Enumerations) {
  std::string path =
      Make("enum.ini", "[s]\ncolour=Green\nother=purple\nmask= red, BLUE,,purple,\n");
  const INIEnumEntry table[] = {
      {"unknown", -1, 0}, {"missing", -2, 0}, {"red", 1, 0},
      {"green", 2, 0},    {"blue", 4, 0},     {nullptr, 8, 0},
  };
  const s32 count = 6;
  const char* p = path.c_str();
  EXPECT_EQ(ReadINIEnums32Value("s", "colour", table, count, FALSE, p, TRUE), 2);
  EXPECT_EQ(ReadINIEnums32Value("s", "other", table, count, FALSE, p, TRUE), -1);
  EXPECT_EQ(ReadINIEnums32Value("s", "none", table, count, FALSE, p, TRUE), -2);
  // As a mask, the list is split at commas and the values are combined: red 1 and blue 4 make 5.
  // Blanks around an item, empty items and the unknown "purple" change nothing.
  EXPECT_EQ(ReadINIEnums32Value("s", "mask", table, count, TRUE, p, TRUE), 5);
  EXPECT_EQ(ReadINIEnums32Value("s", "colour", table, count, TRUE, p, TRUE), 2);
  EXPECT_EQ(ReadINIEnums32Value("s", "none", table, count, TRUE, p, TRUE), -2);
  // A count of 1 leaves no entry for a missing key, so the table is refused. INT32_MIN marks bad
  // arguments and differs from every value in this table.
  EXPECT_EQ(ReadINIEnums32Value("s", "colour", table, 1, FALSE, p, TRUE), INT32_MIN);
  EXPECT_EQ(ReadINIEnums32Value("s", "colour", nullptr, count, FALSE, p, TRUE), INT32_MIN);
  EXPECT_EQ(ReadINIEnums32Value(nullptr, "colour", table, count, FALSE, p, TRUE), INT32_MIN);
  EXPECT_EQ(ReadINIEnums32Value("s", "colour", table, count, FALSE, nullptr, TRUE), INT32_MIN);
}

}  // namespace
}  // namespace pyxcfl_ini_test
