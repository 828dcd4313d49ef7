// TfrmBase: the query command, saved schemes and quick locate, over the query layer's windows.

#include <QApplication>

#include "data/DoubleCD.h"
#include "forms/BaseCF.h"
#include "platform/grid/DBGrid.h"
#include "platform/text/Format.h"
#include "platform/ui/ComboBox.h"
#include "language/CodeConverter.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "query/KlQBE.h"
#include "query/KlSearch.h"
#include "runtime/LibSys.h"
#include "session/Brokers.h"

namespace tv {

namespace {
// Converts a UTF-8 literal into the CP_GB code page that the search dialog's texts are stored in.
std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }
}  // namespace

// Builds the quick-locate dialog and its texts, but only once: the early return on an existing
// "klSearchDialog1" makes repeated calls harmless. ShowMessages is set to false, so the blank-text
// and not-found messages come from BeforeSearch and AfterSearch below, not from the dialog itself.
void TfrmBase::CreateSearchDialog() {
    if (FindComponent("klSearchDialog1")) return;
    auto* texts = new TKlUserIntl(this);
    texts->SetName("KlUserIntl1");
    texts->FontName = Gb("宋体");
    texts->SearchedTextBlank = Gb("查找的值不可为空。");
    texts->SearchedTextNotFound = Gb("\"%s\"没有找到");
    texts->Captions = {{"btnClose", Gb("关闭(&O)")},     {"btnNext", Gb("下一个(&N)")},   {"chkCase", Gb("区分大小写(&C)")},
                       {"chkWholeWords", Gb("全字匹配(&W)")}, {"grpDirection", Gb("方向")},      {"grpFields", Gb("字段(&S)")},
                       {"grpOptions", Gb("选项")},          {"grpOrigin", Gb("区域")},        {"lblSearchText", Gb("查找的值")},
                       {"rbBackward", Gb("向上(&B)")},       {"rbForward", Gb("向下(&D)")},     {"rbCursor", Gb("从当前位置查找(&F)")},
                       {"rbBeginning", Gb("从头开始查找(&E)")}};
    auto* search = new TklSearchDialog(this);
    search->SetName("klSearchDialog1");
    search->Caption = Gb("快速定位");
    search->UserIntl = texts;
    search->OnInitDialog = [this, texts](TfrmSearchDlg& dlg) {
        // The window speaks the screen's code page: program texts go through the converter.
        auto show = [this](const std::string& gb) { return VarToStr(ToDisplay(Variant(gb))); };
        dlg.SetCaption(show(Gb("快速定位")));
        for (const auto& [name, caption] : texts->Captions)
            if (auto* c = dynamic_cast<TControl*>(dlg.FindComponent(name))) c->SetCaption(show(caption));
        if (KlConverter) TCodeConverter::ApplyFontRule(KlConverter->UIConvertMode(), *dlg.Font());
    };
    // Picking a field in the dialog moves the grid's selected column to that field. This happens
    // only when the grid has a data set that holds the field.
    search->OnSelectField = [search](TfrmSearchDlg&, const std::string& field, const std::string&) {
        if (search->SearchGrid && search->SearchGrid->DataSet())
            if (TField* f = search->SearchGrid->DataSet()->FindField(field)) search->SearchGrid->SetSelectedField(f);
    };
    // An empty search box shows the blank-text message and returns false, which stops the search.
    search->BeforeSearch = [this, search](TfrmSearchDlg& dlg) {
        if (!dlg.cbbText->Text().empty()) return true;
        ShowErrorBox(VarToStr(ToDisplay(Variant(search->UserIntl->SearchedTextBlank))));
        return false;
    };
    // The not-found text is a format with one "%s" placeholder, which is filled with the text the
    // user searched for.
    search->AfterSearch = [this, search](TfrmSearchDlg& dlg, bool found) {
        if (!found)
            ShowErrorBox(Format(VarToStr(ToDisplay(Variant(search->UserIntl->SearchedTextNotFound))), {dlg.cbbText->Text()}));
    };
    search->ShowMessages = false;
}

// Makes the query window on first use and binds it to the module. Every call then sets its main
// source again, and for a master/detail module its body source too, from the server's table names.
// Without a module the result is nullptr.
TQBEForm* TfrmBase::QueryForm() {
    TdmBase* dm = BaseModule();
    if (!dm) return nullptr;
    if (!qbe_) {
        qbe_ = Construct<TQBEForm>(this);
        qbe_->SetModule(*dm);
    }
    // A closed cdsMain is opened with the condition "1=2", which matches no row. Its fields then
    // exist for the query window without any rows being read.
    if (dm->cdsMain && !dm->cdsMain->Active()) RunQuery(*dm->cdsMain, "1=2", dm->KeyFields);
    // Both back ends honour the row limit and read the body filter alike (its text is portable),
    // so neither depends on the server's dialect here.
    qbe_->SetMainSource(dm->cdsMain, Trim(Brokers->GetServerValue("M11_TABLE")), false, dm->MainSelectColumns,
                        dm->KeyFields);
    if (auto* dd = dynamic_cast<TdmDouble*>(dm); dd && dd->cdsBody1)
        qbe_->SetBodySource(dd->cdsBody1, Trim(Brokers->GetServerValue("D11_TABLE")), dm->DetailJoin,
                            dm->DetailSelectColumns, dd->BodyKeyFields);
    return qbe_;
}

// The wait cursor is set here. Any std::exception thrown while closing, requesting or opening
// becomes the returned text. An empty answer means the query ran and is remembered.
std::string TfrmBase::QueryOrSayWhy(const std::string& condition, const std::string& order) {
    TdmBase* dm = BaseModule();
    if (!dm || !dm->cdsMain) return "no data module";
    std::string adjusted;
    AdjustCondition(condition, adjusted);
    TClientDataSet& ds = *dm->cdsMain;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string why;
    try {
        // The query window's row limit goes to the server before the data set reopens, so the new
        // request uses it.
        if (qbe_ && dm->AppServer.IsObject()) dm->AppServer.Call("SetTopRow", {Variant(qbe_->GetTopRow())});
        ds.Close();
        // When the UI runs in code page 950 and a converter exists, the condition is converted to
        // GB text before it is sent. Otherwise it is sent exactly as adjusted.
        const std::string gb = GetUICodePage() == "950" && KlConverter ? KlConverter->BIG5ToGBText(adjusted) : adjusted;
        ds.DataRequest(VarArrayOf({gb, order}));
        ds.Open();
    } catch (const std::exception& e) {
        why = e.what();
    }
    // Placed after the try block so the cursor is restored both after success and after a caught
    // failure.
    QApplication::restoreOverrideCursor();
    if (!why.empty()) {
        WriteAlertLog("knlBase-103", why, "D");
        // The documents shown before stay shown.
        RequeryLast();
        return VarToStr(ToDisplay(Variant(why)));
    }
    // Remembered as RunQuery remembers it, so refresh and the colour data follow.
    RunQuery(ds, adjusted, order);
    return {};
}

// The row limit comes from SYS151 and is 500 when that value is blank or not a number. Each
// attempt in the window goes through QueryOrSayWhy, and a completed Execute returns the form to
// browse mode. The method returns true once the window exists, whatever the user did.
bool TfrmBase::DoQuery() {
    TQBEForm* q = QueryForm();
    if (!q) return false;
    q->SetDefaultTopRow(StrToIntDef(Trim(Brokers->GetSysValue("SYS151")), 500));
    q->TryQuery = [this](const std::string& c, const std::string& o) { return QueryOrSayWhy(c, o); };
    std::string condition, order;
    if (q->Execute(condition, order)) SetFormMode(fmBrowse);
    if (TComponent* grid = FindComponent("gdHead"))
        if (auto* g = dynamic_cast<TWinControl*>(grid); g && g->CanFocus()) g->SetFocus();
    return true;
}

bool TfrmBase::RunScheme(const std::string& name) {
    TQBEForm* q = QueryForm();
    if (!q || !q->OpenScheme(name)) return false;
    std::string condition, order;
    q->BuildCondition(condition, order);
    // A scheme without an order reads the documents in key-field order.
    if (Trim(order).empty()) order = BaseModule()->KeyFields;
    const std::string why = QueryOrSayWhy(condition, order);
    if (!why.empty()) {
        ShowErrorBox(q->MsgLine(12) + "\r\n" + why);
        return false;
    }
    SetFormMode(fmBrowse);
    return true;
}

// Any exception from making the window or running the scheme is logged and counts as no scheme
// opened.
bool TfrmBase::OpenStartupScheme() {
    try {
        TQBEForm* q = QueryForm();
        const std::string name = q ? q->StartupScheme() : std::string();
        return !name.empty() && RunScheme(name);
    } catch (const std::exception& e) {
        WriteAlertLog("knlBase-103", e.what(), "D");
        return false;
    }
}

}  // namespace tv
