/* A client program of the suite: C99, built against the installed headers only. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <pyxcfl.h>

/* Failed checks so far. A failed check only adds to it, so the later ones still run, and main
   turns the total into the exit status. */
static int failures;

static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "client: %s failed\n", what);
    ++failures;
  }
}

int main(int argc, char **argv) {
  char buffer[8];
  char number[33];
  astring *value;
  const char *registry = argc > 1 ? argv[1] : "/nonexistent/ztreg.cfg";

  expect(SUPTMiscGetMajorVersion() == 7 && SUPTMiscGetMinorVersion() == 1, "version");
  expect(strcpy_s(buffer, sizeof buffer, "abc") == 0 && strcmp(buffer, "abc") == 0, "strcpy_s");
  /* "abc" needs four bytes with its terminator, so a size of 3 must be refused with 34, which is
     ERANGE on Linux. */
  expect(strcpy_s(buffer, 3, "abc") == 34, "strcpy_s range");
  /* The full text has nine characters. Seven fit before the terminator, and the result is that
     stored count, not the nine snprintf would give. */
  expect(OSsnprintf(buffer, sizeof buffer, "%s-%d", "id", 123456) == 7 &&
             strcmp(buffer, "id-1234") == 0, "OSsnprintf");
  expect(ltoa(-1, number, 16) == 8 && strcmp(number, "ffffffff") == 0, "ltoa");
  /* For a negative number the returned pointer is just past the minus sign, hence the step back. */
  expect(strcmp(Signed64ToASCII(number, INT64_MIN) - 1, "-9223372036854775808") == 0,
         "Signed64ToASCII");
  {
    u32 key = 300001;
    u32 size = sizeof number;
    /* Size goes in as the capacity, 33, and comes out as six digits plus the terminator. */
    expect(XLTTypeValueToUTF8(&key, sizeof key, number, &size, XLT_TYPE_U32) == 0 &&
               strcmp(number, "300001") == 0 && size == 7, "XLTTypeValueToUTF8");
  }
  expect(p_gZTRegPathFileName == NULL, "registry path starts null");
  expect(strcmp(p_gZTRegPFNames[0], "/opt/volmar/quorvane/etc/ztreg.cfg") == 0, "candidates");

  value = SUPTMiscIPCGetConfigUTF8Value(registry, "basekit.vardatapath", "/var/fallback");
  expect(value != NULL, "registry read");
  if (value != NULL) {
    printf("basekit.vardatapath=%s\n", value);
    free(value);
  }
  if (failures == 0) printf("client: ok\n");
  return failures == 0 ? 0 : 1;
}
