#pragma once
// The module's exports, called by the host program with C linkage.
//
//   DBSync(ignored, handle, ignored)   hands over the host's open connection
//                                      (a platform::data::Connection*) and session
//   Ex_F_NotasEntrada(ignored, modal)  opens the incoming-invoice list
//   LibExit()                          frees the module-wide objects before unloading

#include <QDateTime>

#include <functional>

extern "C" {
__attribute__((visibility("default"))) void DBSync(void* unused1, void* handle, void* unused2);
__attribute__((visibility("default"))) void Ex_F_NotasEntrada(void* unused, bool modal);
__attribute__((visibility("default"))) void LibExit();
}

namespace shell {
// The start-up block: the module-wide forms and the data module. Loading the library runs
// it; a program that links the module in runs it itself, once its QApplication exists.
void Load();
// Raises what went wrong in the start-up block, if anything did.
void CheckLoaded();
// The local clock the server's is compared with; tests set their own.
extern std::function<QDateTime()> LocalClock;
// Largest difference between the server's clock and the local one, in days.
constexpr double kMaxClockDifference = 0.125;
// True when the server's time is within the allowed difference of the local time.
bool ClocksAgree(const QDateTime& server, const QDateTime& local);
}  // namespace shell
