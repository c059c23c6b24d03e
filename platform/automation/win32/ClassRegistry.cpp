// Creation by ProgID over COM itself: CLSIDFromProgID, CoCreateInstance, OleRun. Classes of our
// own (RegisterClass) are registered the COM way for as long as they stay registered: a class
// object (CoRegisterClassObject) under a fresh CLSID, and the ProgID's CLSID key in the registry
// (HKEY_CLASSES_ROOT, or the user's classes where that cannot be written). A ProgID that named
// another class before gets that class back when ours is unregistered.
#include "platform/automation/ClassRegistry.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/AutomationObject.h"
#include "platform/automation/win32/ComDispatchObject.h"
#include "platform/automation/win32/ComHandles.h"
#include "platform/automation/win32/DispatchAdapter.h"
#include "text/AsciiCase.h"

// COM interfaces have no virtual destructors; these objects delete themselves in Release().
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace kelvaro::platform {
namespace {

using win32::ComRef;

// Creates objects of one registered class through its factory, each behind a dispatch adapter.
class ClassObject final : public win32::SingleInterfaceObject<IClassFactory, IID_IClassFactory> {
 public:
  explicit ClassObject(ClassFactory factory) : factory_(std::move(factory)) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    std::shared_ptr<AutomationObject> made;
    try {
      made = factory_();
    } catch (...) {
      return E_FAIL;
    }
    if (!made) return E_FAIL;
    const ComRef<IUnknown> adapter = win32::MakeDispatchAdapter(ObjectRef(std::move(made)));
    if (!adapter) return E_OUTOFMEMORY;
    return adapter->QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  ~ClassObject() override = default;
  ClassFactory factory_;
};

std::wstring GuidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// An open registry key, closed on destruction.
class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  HKEY get() const { return key_; }
  HKEY* Receive() { return &key_; }

 private:
  HKEY key_ = nullptr;
};

// The ProgID's CLSID entry: where it was written and what it held before.
struct ProgIdEntry {
  HKEY root = nullptr;
  std::wstring classesPath;  // below root: "Software\Classes\" or ""
  std::wstring progId;
  bool existed = false;
  std::wstring previous;
};

std::wstring DefaultValue(HKEY key) {
  wchar_t value[128] = {};
  DWORD size = sizeof(value) - sizeof(wchar_t);
  DWORD type = 0;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the registry fills bytes.
  if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  return value;
}

bool SetDefaultValue(HKEY key, const std::wstring& value) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the registry takes bytes.
  return RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool WriteProgId(HKEY root, const std::wstring& classesPath, const std::wstring& progId,
                 const std::wstring& clsid, ProgIdEntry& entry) {
  const std::wstring path = classesPath + progId + L"\\CLSID";
  RegistryKey existing;
  entry.existed =
      RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, existing.Receive()) == ERROR_SUCCESS;
  if (entry.existed) entry.previous = DefaultValue(existing.get());
  RegistryKey key;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Receive(),
                      nullptr) != ERROR_SUCCESS ||
      !SetDefaultValue(key.get(), clsid)) {
    return false;
  }
  entry.root = root;
  entry.classesPath = classesPath;
  entry.progId = progId;
  return true;
}

void RestoreProgId(const ProgIdEntry& entry) {
  if (entry.root == nullptr) return;
  if (entry.existed) {
    RegistryKey key;
    const std::wstring path = entry.classesPath + entry.progId + L"\\CLSID";
    if (RegOpenKeyExW(entry.root, path.c_str(), 0, KEY_WRITE, key.Receive()) == ERROR_SUCCESS) {
      SetDefaultValue(key.get(), entry.previous);
    }
  } else {
    RegDeleteTreeW(entry.root, (entry.classesPath + entry.progId).c_str());
  }
}

struct Registration {
  ProgIdEntry entry;
  DWORD cookie = 0;
  bool ownsComInit = false;  // COM was initialised on the registering thread for this
};

class Registry {
 public:
  std::mutex mutex;
  std::map<std::string, Registration> byProgId;  // folded ProgID
  std::vector<CLSID> classIds;                   // ClassId value - 1

  ClassId IdOf(const CLSID& clsid) {
    for (std::size_t i = 0; i < classIds.size(); ++i) {
      if (IsEqualCLSID(classIds[i], clsid)) return ClassId{i + 1};
    }
    classIds.push_back(clsid);
    return ClassId{classIds.size()};
  }
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // used until the process ends
  return *registry;
}

CreationStatus StatusOf(HRESULT result) {
  switch (result) {
    case S_OK:
      return CreationStatus::Ok;
    case CO_E_NOTINITIALIZED:
      return CreationStatus::NotInitialized;
    case REGDB_E_CLASSNOTREG:
    case CO_E_CLASSSTRING:
      return CreationStatus::ClassNotRegistered;
    case E_INVALIDARG:
      return CreationStatus::InvalidArgument;
    case CO_E_SERVER_EXEC_FAILURE:
      return CreationStatus::NoServerInContext;
    default:
      return CreationStatus::FactoryFailed;
  }
}

}  // namespace

ClassId RegisterClass(std::string_view progId, ClassFactory factory, ClassOptions options) {
  if (progId.empty() || !factory) return ClassId{};
  UnregisterClass(progId);

  Registration registration;
  CLSID clsid{};
  if (FAILED(CoCreateGuid(&clsid))) return ClassId{};
  auto* classObject = new (std::nothrow) ClassObject(std::move(factory));
  if (classObject == nullptr) return ClassId{};
  const ComRef<IUnknown> held(classObject);
  const auto contexts = static_cast<DWORD>(options.servedIn);
  HRESULT registered =
      CoRegisterClassObject(clsid, held.get(), contexts, REGCLS_MULTIPLEUSE, &registration.cookie);
  if (registered == CO_E_NOTINITIALIZED) {
    // A class object lives in an apartment: the registering thread keeps one while the class is
    // registered.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return ClassId{};
    registration.ownsComInit = true;
    registered = CoRegisterClassObject(clsid, held.get(), contexts, REGCLS_MULTIPLEUSE,
                                       &registration.cookie);
  }
  if (FAILED(registered)) {
    if (registration.ownsComInit) CoUninitialize();
    return ClassId{};
  }
  const std::wstring wideProgId = win32::Wide(progId);
  const std::wstring clsidText = GuidText(clsid);
  if (!WriteProgId(HKEY_CLASSES_ROOT, L"", wideProgId, clsidText, registration.entry) &&
      !WriteProgId(HKEY_CURRENT_USER, L"Software\\Classes\\", wideProgId, clsidText,
                   registration.entry)) {
    CoRevokeClassObject(registration.cookie);
    if (registration.ownsComInit) CoUninitialize();
    return ClassId{};
  }
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  registry.byProgId[AsciiLowered(progId)] = std::move(registration);
  return registry.IdOf(clsid);
}

bool UnregisterClass(std::string_view progId) {
  Registration registration;
  {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.byProgId.find(AsciiLowered(progId));
    if (found == registry.byProgId.end()) return false;
    registration = std::move(found->second);
    registry.byProgId.erase(found);
  }
  CoRevokeClassObject(registration.cookie);
  RestoreProgId(registration.entry);
  if (registration.ownsComInit) CoUninitialize();
  return true;
}

std::optional<ClassId> ClassIdFromProgId(std::string_view progId) {
  if (progId.empty()) return std::nullopt;
  const std::wstring wide = win32::Wide(progId);
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(wide.c_str(), &clsid))) return std::nullopt;
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  return registry.IdOf(clsid);
}

CreationStatus CreateInstance(ClassId classId, ServerContext contexts, ObjectRef& object) {
  CLSID clsid{};
  {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    if (classId.value == 0 || classId.value > registry.classIds.size()) {
      return CreationStatus::ClassNotRegistered;
    }
    clsid = registry.classIds[classId.value - 1];
  }
  ComRef<IUnknown> made;
  const HRESULT result = CoCreateInstance(
      clsid, nullptr, static_cast<DWORD>(contexts),
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): COM's out-parameter.
      IID_IUnknown, reinterpret_cast<void**>(made.Receive()));
  if (FAILED(result) || !made) return StatusOf(FAILED(result) ? result : E_FAIL);
  object = ObjectRef(std::make_shared<win32::ComDispatchObject>(std::move(made)));
  return CreationStatus::Ok;
}

CreationStatus RunObject(const ObjectRef& object) {
  const auto* com = object.As<win32::ComDispatchObject>();
  if (com == nullptr) {
    if (object.IsEmpty()) return CreationStatus::InvalidArgument;
    // An object of our own that never went through COM.
    try {
      return object.get()->Run() ? CreationStatus::Ok : CreationStatus::RunFailed;
    } catch (...) {
      return CreationStatus::RunFailed;
    }
  }
  return SUCCEEDED(OleRun(com->unknown())) ? CreationStatus::Ok : CreationStatus::RunFailed;
}

ObjectRef CreateObjectByProgId(std::string_view progId, CreationStatus* status) {
  CreationStatus outcome = CreationStatus::ClassNotRegistered;
  ObjectRef object;
  if (const std::optional<ClassId> classId = ClassIdFromProgId(progId)) {
    outcome = CreateInstance(*classId, ServerContext::All, object);
    if (outcome == CreationStatus::InvalidArgument) {
      outcome = CreateInstance(*classId, ServerContext::Fallback, object);
    }
    if (outcome == CreationStatus::Ok) outcome = RunObject(object);
    if (outcome != CreationStatus::Ok) object.Clear();
  }
  if (status != nullptr) *status = outcome;
  return object;
}

AutomationObject* OwnObjectBehind(const ObjectRef& object) {
  const auto* com = object.As<win32::ComDispatchObject>();
  return com == nullptr ? object.get() : win32::ObjectBehindAdapter(com->unknown());
}

}  // namespace kelvaro::platform
