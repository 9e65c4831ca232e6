/*
 * Gives a control the name a screen reader reads out, in one of two ways. NameForScreenReaders
 * hands the name to the system's property service once, while ShownWithName answers a single
 * request with a wrapper round the system's accessible object that replaces just the name. Both
 * reach COM and the accessibility functions through Loaded, which loads them at its first call,
 * and both leave the control as the system presents it when any of them is missing. The wrapper
 * counts its own references and holds one on the system's object until it is destroyed.
 */
#include "AccessibleName_win.h"

#include <string>
#include <utility>

#include <initguid.h>

#include <oleacc.h>

namespace corvalin {

namespace {

// COM and the accessibility library are loaded only when a screen reader first asks for a name:
// a start without one doesn't pay for them. COM stays initialised on the window's thread from
// then on, as the objects given out are called there.
struct Libraries {
    // Members are initialised in the order they stand, and this one relies on it: first the
    // libraries, then the functions found in them, then COM, which is started through one of those
    // functions.
    HMODULE ole = Load(L"ole32.dll");
    HMODULE automation = Load(L"oleaut32.dll");
    HMODULE accessibility = Load(L"oleacc.dll");
    decltype(&CoInitializeEx) initialize = Find<decltype(&CoInitializeEx)>(ole, "CoInitializeEx");
    decltype(&CoCreateInstance) create = Find<decltype(&CoCreateInstance)>(ole, "CoCreateInstance");
    decltype(&SysAllocStringLen) allocate =
        Find<decltype(&SysAllocStringLen)>(automation, "SysAllocStringLen");
    decltype(&CreateStdAccessibleObject) standardObject =
        Find<decltype(&CreateStdAccessibleObject)>(accessibility, "CreateStdAccessibleObject");
    decltype(&LresultFromObject) answer =
        Find<decltype(&LresultFromObject)>(accessibility, "LresultFromObject");
    // Loaded() is the member function here, so initialize is called only when every function was
    // found. S_FALSE, for COM already initialised this way on the thread, counts as success; a
    // thread set to another threading model counts as failure.
    bool initialised = Loaded() && SUCCEEDED(initialize(nullptr, COINIT_APARTMENTTHREADED));

    static HMODULE Load(const wchar_t* name) {
        // Searches the system directory alone, so a DLL of the same name beside the program isn't
        // picked up.
        return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    template <class Function>
    static Function Find(HMODULE library, const char* name) {
        if (library == nullptr) return nullptr;
        // The step through void* keeps GCC from warning about a cast between unlike function
        // types. A function that isn't found stays null, which Loaded() checks for.
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    }
    bool Loaded() const {
        return initialize != nullptr && create != nullptr && allocate != nullptr &&
               standardObject != nullptr && answer != nullptr;
    }
};

const Libraries& Loaded() {
    // Made once, at the first call, and kept: a failure is remembered too and not tried again.
    // Nothing unloads the libraries, as objects given out may still need them.
    static const Libraries libraries;
    return libraries;
}

bool IsSelf(const VARIANT& child) {
    // CHILDID_SELF means the control itself; other values stand for elements inside it, which keep
    // the system's names.
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// A COM object is destroyed only by its own Release, never through a pointer to its interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// The system's object for a control, passed through whole but for the control's own name.
class NamedAccessible final : public IAccessible {
  public:
    // Takes over the caller's reference to the system's object without adding one; the destructor
    // releases it.
    NamedAccessible(IAccessible* system, std::wstring name)
        : system_(system), name_(std::move(name)) {}
    // A copy would release system_ a second time.
    NamedAccessible(const NamedAccessible&) = delete;
    NamedAccessible& operator=(const NamedAccessible&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) return E_POINTER;
        // These three share one pointer, as the interfaces derive from each other in a single
        // line. The pointer handed out counts as a new reference, which the caller must release.
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) ||
            IsEqualIID(id, IID_IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // What else the system's object offers (its window, its children) is the control's.
        return system_->QueryInterface(id, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        // Goes by the value the decrement returned, since references_ can't be read once the
        // object is deleted.
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!IsSelf(child)) return system_->get_accName(child, name);
        // The caller frees the string, so each call allocates a new BSTR instead of lending name_.
        if (name == nullptr) return E_POINTER;
        *name = Loaded().allocate(name_.data(), static_cast<UINT>(name_.size()));
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    // The rest is the system's.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return system_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return system_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return system_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        return system_->Invoke(member, id, locale, flags, parameters, result, exception,
                               argumentError);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return system_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return system_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return system_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return system_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return system_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return system_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return system_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return system_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return system_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return system_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return system_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return system_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return system_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return system_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return system_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return system_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return system_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return system_->accDoDefaultAction(child);
    }
    // Leaves name_ alone, so get_accName goes on giving the name set at construction.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return system_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return system_->put_accValue(child, value);
    }

  private:
    // Private, so the object can't be put on the stack or deleted from outside; Release is the way
    // to end it.
    ~NamedAccessible() { system_->Release(); }

    IAccessible* system_;
    std::wstring name_;
    // Starts at 1 for whoever creates the object; ShownWithName gives that reference up at its
    // end.
    LONG references_ = 1;
};
#pragma GCC diagnostic pop

}  // namespace

void NameForScreenReaders(HWND control, const std::wstring& name) {
    // Tested before Loaded() is called, so a control without a name loads no library.
    if (name.empty()) return;
    const Libraries& libraries = Loaded();
    if (!libraries.initialised) return;
    // The property service keeps the name for the window's life.
    IAccPropServices* services = nullptr;
    if (SUCCEEDED(libraries.create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                 PROPID_ACC_NAME, name.c_str());
        services->Release();
    }
}

// Returns 0 where it has no object to give. Both 0x00000000FFFFFFFC and 0xFFFFFFFFFFFFFFFC in
// lParam pass as OBJID_CLIENT, since the comparison takes the low 32 bits.
LRESULT ShownWithName(HWND control, WPARAM wParam, LPARAM lParam, const std::wstring& name) {
    // The object's identifier is a 32-bit value, sign-extended or not.
    if (name.empty() || static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
    const Libraries& libraries = Loaded();
    if (!libraries.initialised) return 0;
    IAccessible* system = nullptr;
    // On success `system` holds a reference, which passes to the NamedAccessible made from it.
    if (FAILED(libraries.standardObject(control, OBJID_CLIENT, IID_IAccessible,
                                        reinterpret_cast<void**>(&system)))) {
        return 0;
    }
    auto* named = new NamedAccessible(system, name);
    const LRESULT answer = libraries.answer(IID_IAccessible, wParam, named);
    // LresultFromObject takes the references it needs, so the creator's own is given up here. If
    // it failed, this destroys the wrapper and releases the system's object with it.
    named->Release();
    // A failure comes back as a negative error code, which must not be passed on as an answer.
    return answer > 0 ? answer : 0;
}

}  // namespace corvalin
