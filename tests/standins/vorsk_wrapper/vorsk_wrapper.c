/*
 * Stand-in for the power-state wrapper of type 4 hosts. It appends one line for each event to
 * the file named by VORSK_WRAPPER_LOG: "load NAME" when mapped (NAME is the file name it was
 * loaded by), "call ARG1 ARG2 USER=VALUE" for each request, "unload" when unmapped. A request
 * returns the number in VORSK_WRAPPER_RESULT (0 when unset). Built without
 * RequestPowerStateChange when VORSK_WRAPPER_WITHOUT_REQUEST is defined.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void Record(const char *format, ...) {
  const char *path = getenv("VORSK_WRAPPER_LOG");
  if (path == NULL) return;
  FILE *log = fopen(path, "a");
  if (log == NULL) return;
  va_list args;
  va_start(args, format);
  vfprintf(log, format, args);
  va_end(args);
  fputc('\n', log);
  fclose(log);
}

static const char *LoadedName(void) {
  Dl_info info;
  if (dladdr((void *)&Record, &info) == 0 || info.dli_fname == NULL) return "?";
  const char *slash = strrchr(info.dli_fname, '/');
  return slash != NULL ? slash + 1 : info.dli_fname;
}

__attribute__((constructor)) static void OnLoad(void) { Record("load %s", LoadedName()); }

__attribute__((destructor)) static void OnUnload(void) { Record("unload"); }

#ifndef VORSK_WRAPPER_WITHOUT_REQUEST
__attribute__((visibility("default"))) uint32_t RequestPowerStateChange(uint32_t reserved,
                                                                        uint32_t state) {
  const char *user = getenv("USER");
  Record("call %u %u USER=%s", (unsigned)reserved, (unsigned)state, user != NULL ? user : "");
  const char *result = getenv("VORSK_WRAPPER_RESULT");
  return result != NULL ? (uint32_t)strtoul(result, NULL, 0) : 0;
}
#endif
