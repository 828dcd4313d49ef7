/*
 * Shared fixture for the control tests. SetUp makes sure the application exists and the control
 * classes are registered, then builds a 500 by 400 form and a data source component named dsMain
 * owned by the form. It also builds a client data set with TK001 and TK004, holding one current
 * record, RV01 and Y; TearDown frees the form. A scripted modal service is installed for each
 * test, so a test can queue answers to dialogs and count the ones shown.
 */
#pragma once
// A form that records the look-up requests it receives, with a small data set behind a data
// source component, for the control tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <vector>

#include "controls/ControlClasses.h"
#include "controls/F2Button.h"
#include "platform/component/ClassBuilder.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedModalService.h"

namespace tv::test {

class TfrmLookups : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo& StaticClass() {
        static const TClassInfo info = ClassBuilder<TfrmLookups>("TfrmLookups", &TForm::StaticClass()).Build();
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClass(); }
    std::vector<TControl*> requests;  // the controls of the look-up requests received

protected:
    void WndProc(TMessage& message) override {
        // LParam carries the control that asked, and the message still goes on to the form's own
        // handling.
        if (message.Msg == WM_LOOKUP_REQUEST) requests.push_back(reinterpret_cast<TControl*>(message.LParam));
        TForm::WndProc(message);
    }
};

// A data source that is also a component, so the form can own it and it can be named; Name is
// taken from the TComponent base.
class TSourceComponent : public TComponent, public TDataSource {
public:
    using TComponent::TComponent;
    using TComponent::Name;
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        RegisterControlClasses();
        form = Construct<TfrmLookups>(nullptr);
        form->SetBounds(0, 0, 500, 400);
        source = new TSourceComponent(form);
        source->SetName("dsMain");
        cds.FieldDefs().Add("TK001", ftString, 4);
        cds.FieldDefs().Add("TK004", ftString, 1);
        cds.CreateDataSet();
        cds.FieldByName("TK001").SetDisplayLabel("Type");
        cds.FieldByName("TK004").SetDisplayLabel("Approved");
        cds.AppendRecord({Variant("RV01"), Variant("Y")});
        // Merging the change log makes the appended record part of the data rather than a pending
        // insert.
        cds.MergeChangeLog();
        cds.First();
        // The data set is attached only once it holds its record and sits on it.
        source->SetDataSet(&cds);
    }
    void TearDown() override { Free(form); }
    void ShowForm() {
        form->Show();
        // Activating the window and processing events lets input sent afterwards reach the
        // widgets.
        form->Widget()->activateWindow();
        QApplication::processEvents();
    }

    TScriptedModalService modal;
    // Declared after modal, this member is built after it and destroyed before it, so the service
    // outlives its installation.
    ScopedModalService useModal{modal};
    TfrmLookups* form = nullptr;
    TSourceComponent* source = nullptr;
    TClientDataSet cds;
};

}  // namespace tv::test
