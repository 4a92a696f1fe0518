// The DLL's entry points: the class factories Explorer asks for, the answer to
// whether the DLL may be unloaded, and registration for regsvr32.
#include "core/win32/win32_io.h"
#include "thumbs/handler_win32.h"

namespace {

HMODULE gModule = nullptr;
LONG gModuleReferences = 0;

using ObjectMaker = HRESULT (*)(REFIID riid, void** object);

// One factory a class for the DLL's life: it costs nothing, and each reference
// to it keeps the DLL loaded as an object would.
class ClassFactory final : public IClassFactory {
 public:
  explicit constexpr ClassFactory(ObjectMaker make) : make_(make) {}
  IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  IFACEMETHODIMP_(ULONG) AddRef() override {
    RetainModule();
    return 2;
  }
  IFACEMETHODIMP_(ULONG) Release() override {
    ReleaseModule();
    return 1;
  }
  IFACEMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return make_(riid, object);
  }
  IFACEMETHODIMP LockServer(BOOL lock) override {
    if (lock) {
      RetainModule();
    } else {
      ReleaseModule();
    }
    return S_OK;
  }

 private:
  ObjectMaker make_;
};

ClassFactory gThumbnailFactory(CreateThumbnailProvider);
ClassFactory gPreviewFactory(CreatePreviewHandler);

}  // namespace

void RetainModule() {
  InterlockedIncrement(&gModuleReferences);
}

void ReleaseModule() {
  InterlockedDecrement(&gModuleReferences);
}

bool IsModuleInUse() {
  return InterlockedCompareExchange(&gModuleReferences, 0, 0) != 0;
}

HMODULE ThisModule() {
  return gModule;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    gModule = instance;
    DisableThreadLibraryCalls(instance);
    UseCodePageForZipNames(CP_OEMCP);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (IsEqualCLSID(rclsid, kThumbnailHandlerClass))
    return gThumbnailFactory.QueryInterface(riid, object);
  if (IsEqualCLSID(rclsid, kPreviewHandlerClass))
    return gPreviewFactory.QueryInterface(riid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
  return IsModuleInUse() ? S_FALSE : S_OK;
}

STDAPI DllRegisterServer() {
  return RegisterHandlers(gModule);
}

STDAPI DllUnregisterServer() {
  return UnregisterHandlers(gModule);
}
