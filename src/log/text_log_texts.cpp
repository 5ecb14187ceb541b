// Fixed UTF-16 texts of the text log: its header block, the record's labels and the single
// units between fields. Callers take sizeof of these arrays and copy them whole, so each is an
// array of exactly its units (and terminator, except the header block), never a pointer.
#include "pyxcfl/smlog.h"

extern "C" {

// The byte order mark and five comment lines, 128 units: the block is written as it stands.
extern PYXCFL_API const ustring uniTXTFileHdr[128] = {
    // the byte order mark
    0xFEFF,
    // "#" and 31 "-"
    '#', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-',
    '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '\r', '\n', '#', ' ', 'D', 'o',
    ' ', 'n', 'o', 't', ' ', 'r', 'e', 'm', 'o', 'v', 'e', ' ', 't', 'h', 'i', 's', ' ', 'b', 'l',
    'o', 'c', 'k', '\r', '\n', '#', ' ', 'T', 'h', 'i', 's', ' ', 'd', 'a', 't', 'a', ' ', 'f', 'i',
    'l', 'e', ' ', 'i', 's', ' ', 'p', 'a', 'r', 's', 'e', 'd', '\r', '\n',
    // "#", 31 "-" and a space
    '#', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-',
    '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', ' ', '\r', '\n',
    // an empty line
    '\r', '\n'};

extern PYXCFL_API const ustring uniEventID_en_US[9] = {'E', 'v', 'e', 'n', 't', 'I', 'D', ':', 0};
extern PYXCFL_API const ustring uniSource_en_US[8] = {'S', 'o', 'u', 'r', 'c', 'e', ':', 0};
extern PYXCFL_API const ustring uniCategory_en_US[10] = {'C', 'a', 't', 'e', 'g',
                                                         'o', 'r', 'y', ':', 0};
extern PYXCFL_API const ustring uniTypeSuccess_en_US[11] = {'T', 'y', 'p', 'e', ':', ' ',
                                                            'N', 'o', 'n', 'e', 0};
extern PYXCFL_API const ustring uniTypeError_en_US[12] = {'T', 'y', 'p', 'e', ':', ' ',
                                                          'E', 'r', 'r', 'o', 'r', 0};
extern PYXCFL_API const ustring uniTypeWarning_en_US[14] = {'T', 'y', 'p', 'e', ':', ' ', 'W',
                                                            'a', 'r', 'n', 'i', 'n', 'g', 0};
extern PYXCFL_API const ustring uniTypeInformation_en_US[18] = {
    'T', 'y', 'p', 'e', ':', ' ', 'I', 'n', 'f', 'o', 'r', 'm', 'a', 't', 'i', 'o', 'n', 0};
extern PYXCFL_API const ustring uniTypeAuditSucc_en_US[20] = {'T', 'y', 'p', 'e', ':', ' ', 'A',
                                                              'u', 'd', 'i', 't', ' ', 'S', 'u',
                                                              'c', 'c', 'e', 's', 's', 0};
extern PYXCFL_API const ustring uniTypeAuditFail_en_US[20] = {'T', 'y', 'p', 'e', ':', ' ', 'A',
                                                              'u', 'd', 'i', 't', ' ', 'F', 'a',
                                                              'i', 'l', 'u', 'r', 'e', 0};
extern PYXCFL_API const ustring uniDateTime_en_US[15] = {'D', 'a', 't', 'e', ' ', 'a', 'n', 'd',
                                                         ' ', 'T', 'i', 'm', 'e', ':', 0};
extern PYXCFL_API const ustring uniComputer_en_US[10] = {'C', 'o', 'm', 'p', 'u',
                                                         't', 'e', 'r', ':', 0};
extern PYXCFL_API const ustring uniDesc_en_US[13] = {'D', 'e', 's', 'c', 'r', 'i', 'p',
                                                     't', 'i', 'o', 'n', ':', 0};
extern PYXCFL_API const ustring uniData_en_US[19] = {
    'D', 'a', 't', 'a', ':', ' ', 'B', 'y', 't', 'e', 's', ' ', 'i', 'n', ' ', 'H', 'e', 'x', 0};

extern PYXCFL_API const ustring uniCR[2] = {'\r', 0};
extern PYXCFL_API const ustring uniLF[2] = {'\n', 0};
extern PYXCFL_API const ustring uniWhiteSpace[2] = {' ', 0};
extern PYXCFL_API const ustring uniTab[2] = {'\t', 0};

}  // extern "C"

// Callers write the header block by its size.
static_assert(sizeof uniTXTFileHdr == 256);
