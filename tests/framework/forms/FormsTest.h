#pragma once
// What the framework form tests share: a fresh ERP database adopted as "Data_Base" and
// the scripted dialogs installed for the test.

#include "support/ErpFixture.h"

#include "platform/ui/ScriptedDialogs.h"

namespace formstest {

class FormsFixture : public testsupport::ErpFixture {
protected:
    platform::ui::ScriptedDialogs dialogs;
    platform::ui::DialogsScope scope{dialogs};
};

}  // namespace formstest
