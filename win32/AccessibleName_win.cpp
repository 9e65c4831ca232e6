#include "AccessibleName_win.h"

#include <initguid.h>

#include <oleacc.h>

namespace corvalin {

void NameForScreenReaders(HWND control, const std::wstring& name) {
    if (name.empty()) return;
    // The property service keeps the name for the window's life; COM is needed only for the call.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccPropServices* services = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                 PROPID_ACC_NAME, name.c_str());
        services->Release();
    }
    if (SUCCEEDED(initialised)) CoUninitialize();
}

}  // namespace corvalin
