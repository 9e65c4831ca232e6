#include "AccessibleName_win.h"

#include <initguid.h>

#include <oleacc.h>

namespace corvalin {

namespace {

// COM is loaded only when a screen reader first asks for a name: a start without one doesn't
// pay for ole32.
struct Com {
    HMODULE library = LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    decltype(&CoInitializeEx) initialize = Find<decltype(&CoInitializeEx)>("CoInitializeEx");
    decltype(&CoUninitialize) uninitialize = Find<decltype(&CoUninitialize)>("CoUninitialize");
    decltype(&CoCreateInstance) create = Find<decltype(&CoCreateInstance)>("CoCreateInstance");

    template <class Function>
    Function Find(const char* name) const {
        if (library == nullptr) return nullptr;
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    }
    bool Loaded() const { return initialize != nullptr && uninitialize != nullptr && create != nullptr; }
};

}  // namespace

void NameForScreenReaders(HWND control, const std::wstring& name) {
    if (name.empty()) return;
    static const Com com;
    if (!com.Loaded()) return;
    // The property service keeps the name for the window's life; COM is needed only for the call.
    const HRESULT initialised = com.initialize(nullptr, COINIT_APARTMENTTHREADED);
    IAccPropServices* services = nullptr;
    if (SUCCEEDED(com.create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                 PROPID_ACC_NAME, name.c_str());
        services->Release();
    }
    if (SUCCEEDED(initialised)) com.uninitialize();
}

}  // namespace corvalin
