// Glossa.dll's one application object and its entry point; the library exports nothing.
#include "glossa/GlossaApp.h"

namespace {

// Constructed when the library loads, before its entry point runs; destroyed when it unloads.
kerfline::CGlossaApp theApp;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return kerfline::RunLibraryEntry(kerfline::ThisModule(), instance, reason);
}
