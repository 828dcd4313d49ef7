#pragma once
// A shown form with a data source over a small document data set, for the data-aware
// control tests: CODE (text 6, refusing "BAD" after a message), NAME (text 10), STATUS (text
// 1) and FLAG (text 1).

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/base/Exceptions.h"
#include "platform/component/Component.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedModalService.h"

namespace tv::test {

// A data source that is a component, as a form's or data module's is.
class TSourceComponent : public TComponent, public TDataSource {
public:
    using TComponent::TComponent;
    using TComponent::Name;
};

class DataControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        form = Construct<TForm>(nullptr);
        form->SetBounds(0, 0, 400, 300);
        source = new TSourceComponent(form);
        source->SetName("dsMain");
        cds.FieldDefs().Add("CODE", ftString, 6);
        cds.FieldDefs().Add("NAME", ftString, 10);
        cds.FieldDefs().Add("STATUS", ftString, 1);
        cds.FieldDefs().Add("FLAG", ftString, 1);
        cds.CreateDataSet();
        cds.AppendRecord({Variant("EQ01"), Variant("Pump"), Variant("Y"), Variant("N")});
        cds.AppendRecord({Variant("EQ02"), Variant("Fan"), Variant("V"), Variant("y")});
        cds.MergeChangeLog();
        cds.First();
        cds.FieldByName("CODE").OnValidate = [this](TField& f) {
            if (f.AsString() == "BAD") {
                MessageDlg("E;000015", mtError, Buttons({mbOK}));  // the coded message, then the silent abort
                throw EAbort();
            }
        };
        source->SetDataSet(&cds);
    }
    void TearDown() override { Free(form); }

    // Shows the form and makes it the active window, so that focus moves as a user sees it.
    void ShowForm() {
        form->Show();
        form->Widget()->activateWindow();
        QApplication::processEvents();
    }

    TScriptedModalService modal;
    ScopedModalService useModal{modal};
    TForm* form = nullptr;
    TSourceComponent* source = nullptr;
    TClientDataSet cds;
};

}  // namespace tv::test
