#pragma once
// The rights mask the shell hands a program with SetRunMode, from the user's power record
// (POWER_DATA, as the server sends it): bit 0 add, 1 delete, 2 query, 3 edit, 4 print,
// 5 confirm, 6 cancel confirmation, 7 void. A program clears the rights whose bit is 0, so the
// mask grants what the record grants and nothing more; an empty record grants nothing.
//
//   RightsMaskOf("A,N,N,NYNNNNNNYNNN,YNNNNNN,NNNNNNN")   // 1 | 4 | 8: add, query, edit

#include <string>

namespace tv {

enum TRightsBit : int {
    rbAdd = 1,
    rbDelete = 2,
    rbQuery = 4,
    rbEdit = 8,
    rbPrint = 16,
    rbConfirm = 32,
    rbUnconfirm = 64,
    rbVoid = 128,
};

int RightsMaskOf(const std::string& powerData);

}  // namespace tv
