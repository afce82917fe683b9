// What the fault component keeps for the whole process: the script, the call log, how often
// each operation was called, and the objects alive.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "tests/fault_component/call_log.h"
#include "tests/fault_component/script.h"

namespace torvel::fault {

class ModuleState {
  public:
    // Reads TORVELHOST_TEST_FAULT_SCRIPT and TORVELHOST_TEST_FAULT_LOG on first use.
    static ModuleState& Get();

    // Counts a call of `operation`, logs it as "<instance> <operation> <arguments>" and returns
    // what the script says about it.
    Plan Call(int instance, std::string_view operation, std::string_view arguments);
    void Log(int instance, std::string_view event) const;

    int NextInstance() { return ++instances_; }
    void ObjectCreated() { ++objects_; }
    void ObjectDestroyed() { --objects_; }
    void Lock(bool lock) { locks_ += lock ? 1 : -1; }
    bool CanUnload() const { return objects_ == 0 && locks_ <= 0; }

  private:
    ModuleState();

    Script script_;
    CallLog log_;
    std::map<std::string, int, std::less<>> calls_;
    int instances_ = 0;
    int objects_ = 0;
    int locks_ = 0;
};

}  // namespace torvel::fault
