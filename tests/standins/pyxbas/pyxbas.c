/*
 * A stand-in for the suite's hardware-access library libpyxbas.so.7, for the system-type tests.
 *
 * It answers as the file named by PYXBAS_STANDIN_ANSWERS says (key=value lines, numbers in C
 * notation; a missing file or key takes the default below) and appends a line for its loading,
 * its unloading and every call to the file named by PYXBAS_STANDIN_LOG, so that a test sees the
 * requests as they came and whether the library was unloaded.
 *
 *   hostinfo.result   PYXBASHostInfoEx's 32-bit result (1)
 *   machineid, sysidext, sysprdcls   the host identification (0)
 *   result.N          PYXBASSMBIOSCommand's 32-bit result for request N (1)
 *   controller.vendor, controller.device   the one PCI device there is (none, 12)
 *   controller.anyvendor   1: the device has whatever vendor is asked for (0)
 *   table.status, table.present, table.maxtotal   the answer to request 1 (0, 1, 1024)
 *   ipmi              1 when the SMBIOS table holds an IPMI device structure (0)
 *   exhaust           1: request 1 uses up the heap, when the address space is bounded (0)
 *
 * Requests are read and answered at their byte offsets, not through the library's record
 * declaration, so that a wrong layout shows. Built without PYXBASHostInfoEx or without
 * PYXBASSMBIOSCommand when PYXBAS_STANDIN_WITHOUT_HOSTINFO or PYXBAS_STANDIN_WITHOUT_COMMAND is
 * defined.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

enum { kParameters = 8, kNoDevice = 0x10000, kIpmiStructLength = 16 };

/* Raw system calls only, as the log is also written after the heap has been used up; one
 * write per line, so that the lines of several threads do not mix. */
static void Log(const char *line) {
  const char *path = getenv("PYXBAS_STANDIN_LOG");
  char record[160];
  const int length = snprintf(record, sizeof record, "%s\n", line);
  int fd;
  if (path == NULL || length <= 0 || (size_t)length >= sizeof record) return;
  fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (write(fd, record, (size_t)length) != length) {
    /* a test that reads the log sees the line missing */
  }
  close(fd);
}

static unsigned long Answer(const char *key, unsigned long fallback) {
  const char *path = getenv("PYXBAS_STANDIN_ANSWERS");
  const size_t keyLength = strlen(key);
  unsigned long value = fallback;
  char line[256];
  FILE *file;
  if (path == NULL || (file = fopen(path, "r")) == NULL) return fallback;
  while (fgets(line, sizeof line, file) != NULL) {
    if (strncmp(line, key, keyLength) == 0 && line[keyLength] == '=') {
      value = strtoul(line + keyLength + 1, NULL, 0);
    }
  }
  fclose(file);
  return value;
}

#ifndef PYXBAS_STANDIN_WITHOUT_HOSTINFO
EXPORT uint32_t PYXBASHostInfoEx(uint8_t *pMachineID, uint16_t *pSysIDExt, uint32_t *pSysPrdCls) {
  Log("hostinfo");
  *pMachineID = (uint8_t)Answer("machineid", 0);
  *pSysIDExt = (uint16_t)Answer("sysidext", 0);
  *pSysPrdCls = (uint32_t)Answer("sysprdcls", 0);
  return (uint32_t)Answer("hostinfo.result", 1);
}
#endif

#ifndef PYXBAS_STANDIN_WITHOUT_COMMAND
static unsigned Get(const unsigned char *at, size_t size) {
  unsigned value = 0;
  memcpy(&value, at, size); /* little-endian, like every host the library runs on */
  return value;
}

static void Put(unsigned char *at, unsigned value, size_t size) { memcpy(at, &value, size); }

/* Takes every block the heap will give, so that the caller's next allocation fails. Only under
 * a bounded address space: anywhere else it would take the machine's memory. */
static void *volatile exhaustedHeap;

static void ExhaustHeap(void) {
  struct rlimit limit;
  void **block;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  /* Chained, so that the compiler cannot drop allocations that nobody reads. */
  while ((block = malloc(4096)) != NULL) {
    *block = exhaustedHeap;
    exhaustedHeap = block;
  }
}

static void AnswerPciDevice(unsigned char *req, unsigned char *parameters) {
  char line[128];
  const unsigned vendor = Get(parameters + 0, 2), device = Get(parameters + 2, 2);
  const unsigned instance = Get(parameters + 4, 2), maxBus = Get(parameters + 6, 1);
  const int found = (Answer("controller.anyvendor", 0) == 1 ||
                     vendor == Answer("controller.vendor", kNoDevice)) &&
                    device == Answer("controller.device", 12) && instance == 0;
  snprintf(line, sizeof line, "request 41 vendor=0x%04X device=%u instance=%u maxbus=%u", vendor,
           device, instance, maxBus);
  Log(line);
  Put(req + 4, found ? 0 : 7, 4);
  if (found) {
    Put(parameters + 7, maxBus, 1);
    Put(parameters + 8, 3, 1);
    Put(parameters + 9, 0, 1);
  }
}

static void AnswerTableInfo(unsigned char *req, unsigned char *parameters) {
  Log("request 1");
  Put(req + 4, (unsigned)Answer("table.status", 0), 4);
  Put(parameters + 0, (unsigned)Answer("table.present", 1), 2);
  Put(parameters + 2, 0x0802, 2);
  Put(parameters + 4, 0xF0000, 4);
  Put(parameters + 8, 2048, 2);
  Put(parameters + 10, 40, 2);
  Put(parameters + 12, 256, 2);
  Put(parameters + 14, (unsigned)Answer("table.maxtotal", 1024), 2);
  if (Answer("exhaust", 0) == 1) ExhaustHeap();
}

static void AnswerStructByType(unsigned char *req, unsigned char *parameters) {
  char line[128];
  const unsigned type = Get(parameters + 0, 1), instance = Get(parameters + 1, 2);
  const unsigned size = Get(parameters + 3, 2);
  unsigned char *buffer;
  int found;
  memcpy(&buffer, parameters + 5, sizeof buffer);
  snprintf(line, sizeof line, "request 2 type=%u instance=%u size=%u buffer=%s", type, instance,
           size, buffer != NULL ? "given" : "null");
  Log(line);
  found = type == 38 && instance == 0 && Answer("ipmi", 0) == 1 && buffer != NULL &&
          size >= kIpmiStructLength;
  /* The whole buffer is written, so that one smaller than its stated size shows. */
  if (buffer != NULL) memset(buffer, 0, size);
  if (found) {
    buffer[0] = 38;
    buffer[1] = kIpmiStructLength;
  }
  Put(req + 4, found ? 0 : 7, 4);
}

EXPORT uint32_t PYXBASSMBIOSCommand(void *pReq) {
  unsigned char *req = pReq;
  const unsigned reqType = Get(req, 4);
  char key[32];
  uint32_t result;
  snprintf(key, sizeof key, "result.%u", reqType);
  result = (uint32_t)Answer(key, 1);
  if (result == 0) {
    snprintf(key, sizeof key, "request %u not carried out", reqType);
    Log(key);
    return 0;
  }
  switch (reqType) {
    case 1:
      AnswerTableInfo(req, req + kParameters);
      break;
    case 2:
      AnswerStructByType(req, req + kParameters);
      break;
    case 41:
      AnswerPciDevice(req, req + kParameters);
      break;
    default:
      snprintf(key, sizeof key, "request %u", reqType);
      Log(key);
      Put(req + 4, 1, 4);
  }
  return result;
}
#endif

__attribute__((constructor)) static void Loaded(void) { Log("load"); }
__attribute__((destructor)) static void Unloaded(void) { Log("unload"); }
