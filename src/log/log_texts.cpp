// Fixed texts of the log writers. Callers take sizeof of these arrays and copy them whole, so
// each is an array of exactly its text and terminator, never a pointer.
#include "pyxcfl/logfiles.h"

extern "C" {

extern PYXCFL_API const astring UTF8defaultSource_en_US[5] = "VELK";
extern PYXCFL_API const ustring defaultSource_en_US[5] = {'V', 'E', 'L', 'K', 0};

extern PYXCFL_API const astring UTF8defaultUserInfo_en_US[13] = "Local System";
extern PYXCFL_API const ustring defaultUserInfo_en_US[13] = {'L', 'o', 'c', 'a', 'l', ' ', 'S',
                                                             'y', 's', 't', 'e', 'm', 0};

extern PYXCFL_API const astring utf8LogCleared_en_US[16] = "Log was cleared";
extern PYXCFL_API const ustring uniLogCleared_en_US[16] = {'L', 'o', 'g', ' ', 'w', 'a', 's', ' ',
                                                           'c', 'l', 'e', 'a', 'r', 'e', 'd', 0};

extern PYXCFL_API const astring utf8LogBackupCreated_en_US[19] = "Log backup created";
extern PYXCFL_API const ustring uniLogBackupCreated_en_US[19] = {
    'L', 'o', 'g', ' ', 'b', 'a', 'c', 'k', 'u', 'p', ' ', 'c', 'r', 'e', 'a', 't', 'e', 'd', 0};

extern PYXCFL_API const astring logClearHintURL[93] =
    "help/wuf/en/msgguide/wwhelp/wwhimpl/common/html/wwhelp.htm?context=Messages_Guide&topic=0000";
extern PYXCFL_API const astring logBackupHintURL[93] =
    "help/wuf/en/msgguide/wwhelp/wwhimpl/common/html/wwhelp.htm?context=Messages_Guide&topic=0001";

}  // extern "C"
