/*
 * Calls the three exported system-type functions once each, with every output set beforehand
 * to a value none of them gives, and prints per call its status, its outputs and whether
 * libpyxbas.so.7 is still mapped afterwards:
 *   ZOLTGetSystemInfo STATUS MACHINEID SYSIDEXT SYSPRDCLS QXM4 mapped=0|1
 *   ZOLTGetSysType STATUS TYPE mapped=0|1
 *   ZOLTGetSupportedSysType STATUS TYPE mapped=0|1
 * The system-type tests run it where their own process cannot be: under a library path that
 * the dynamic loader fixes at a program's start.
 */
#define _GNU_SOURCE
#include <link.h>
#include <pyxcfl.h>
#include <stdio.h>
#include <string.h>

static int FindHardwareAccessLibrary(struct dl_phdr_info *info, size_t size, void *found) {
  static const char name[] = "/libpyxbas.so.7";
  const size_t length = strlen(info->dlpi_name);
  (void)size;
  if (length >= sizeof name - 1 &&
      strcmp(info->dlpi_name + length - (sizeof name - 1), name) == 0) {
    *(int *)found = 1;
  }
  return 0;
}

static int Mapped(void) {
  int found = 0;
  dl_iterate_phdr(FindHardwareAccessLibrary, &found);
  return found;
}

int main(void) {
  u8 machineID = 0xAB;
  u16 sysIDExt = 0xABCD;
  u32 sysPrdCls = 0xABCDEF01u;
  booln qxm4Present = 0x7777;
  u32 sysType = 0xEEEEEEEEu;
  u32 supportedSysType = 0xEEEEEEEEu;
  s32 status = ZOLTGetSystemInfo(&machineID, &sysIDExt, &sysPrdCls, &qxm4Present);
  printf("ZOLTGetSystemInfo %d %u %u %u %u mapped=%d\n", (int)status, (unsigned)machineID,
         (unsigned)sysIDExt, (unsigned)sysPrdCls, (unsigned)qxm4Present, Mapped());
  status = ZOLTGetSysType(&sysType);
  printf("ZOLTGetSysType %d %u mapped=%d\n", (int)status, (unsigned)sysType, Mapped());
  status = ZOLTGetSupportedSysType(&supportedSysType);
  printf("ZOLTGetSupportedSysType %d %u mapped=%d\n", (int)status, (unsigned)supportedSysType,
         Mapped());
  return 0;
}
