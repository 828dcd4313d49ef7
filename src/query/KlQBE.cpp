/*
 * Builds the query window that turns the user's choices into a condition and an order for a main
 * data set, which may be joined with a body data set. Page 0 is a condition grid; the other pages
 * hold head and body conditions added line by line, plus a chosen sort order. The caller sets the
 * module, then the main source and, if it has one, the body source; these fill the combos, sort
 * list, grid field infos, key rows and scheme list. OK runs DoCondition, lets TryQuery test the
 * result and closes. Schemes save and restore the pages through TQuerySchemes.
 */
#include "query/KlQBE.h"

#include <QTableView>
#include <QTreeWidget>

#include "data/BaseCD.h"
#include "data/DataComponents.h"
#include "data/DoubleCD.h"
#include "language/CodeConverter.h"
#include "language/LanguageController.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/TypInfo.h"
#include "platform/text/CodePage.h"
#include "platform/text/Strings.h"
#include "platform/ui/Button.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/GroupBox.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Memo.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Panel.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/UiClasses.h"
#include "platform/xml/XmlDocument.h"
#include "query/ConditionGrid.h"
#include "query/DocuConditionCF.h"
#include "res/KlQBE.h"
#include "runtime/LibStrs.h"
#include "session/Brokers.h"

namespace tv {

namespace {

// The built-in texts are written as UTF-8 literals and turned into the GB code page, because
// Display takes GB text as its input.
std::string Gb(const char* utf8) { return FromUtf8(utf8, CP_GB); }

// The window's messages by line; a language package may replace them ("moMsgLngLines").
std::vector<std::string> DefaultMessages() {
    // The order is fixed: MsgLine indexes into this list, and the language package replaces lines
    // by position. For example, 0 is used for an empty free value, 6 and 7 for refused grid
    // values, 12 before a failed query's reason, and 14 for a scheme Find(…, true) does not
    // return.
    return {Gb("希望您能够先输入您要找的信息!"), Gb("方案保存失败!"), Gb("方案名称"), Gb("创建时间"),
            Gb("方案载入失败!"), Gb("确实要删除此方案吗？"), Gb("输入的日期信息错误, 请重新输入!"),
            Gb("输入的年月信息错误, 请重新输入!"), Gb("方案名不可空白!"), Gb("方案名长度不可大于20!"),
            Gb("此方案名称已经存在！"), Gb("更改方案名失败!"), Gb("查询条件无法执行:"), Gb("共享"),
            Gb("他人方案只能开启, 不能更改!")};
}

// Fields with these names are grouped after all other fields in the field combos and the sort
// list.
const char* const kAuditFields[] = {"COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE", "MODIFIER", "MODI_DATE", "FLAG"};

// Matching ignores case, so "creator" counts as an audit field.
bool IsAudit(const std::string& name) {
    for (const char* a : kAuditFields)
        if (SameText(name, a)) return true;
    return false;
}

// True when the last digits characters parse as an integer of at least 1. "TK003" gives "03" with
// 2 digits and "003" with 3, both true; "TK000" and "NAME" give false.
bool NumberedName(const std::string& name, std::size_t digits) {
    if (name.size() < digits) return false;
    std::int32_t n = 0;
    return TryStrToInt(name.substr(name.size() - digits), n) && n >= 1;
}

// Pads with spaces to width bytes so that the items after the captions line up; a longer caption
// is kept whole. Width counts bytes, so a two-byte character uses two.
std::string Pad(const std::string& caption, int width) {
    std::string s = Trim(caption);
    if (static_cast<int>(s.size()) < width) s.append(static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

// The field's component in the module ("cdsMain" + field name), for its handlers by name.
bool HandlerIs(TComponent* module, const TClientDataSet* ds, const TField& f, const char* event, const char* handler) {
    // False when the module, the data set or the field's component is missing, or when reading the
    // property throws. Otherwise it compares the event's method with the module's named handler
    // bound to the module.
    if (!module || !ds) return false;
    TComponent* fc = module->FindComponent(ds->Name() + f.FieldName());
    if (!fc) return false;
    try {
        const TMethod m = GetMethodProp(fc, event);
        const MethodEntry* e = module->ClassType().FindMethod(handler);
        return m && e && m == e->bind(*module);
    } catch (const std::exception&) {
        return false;
    }
}

// Looks only at the direct children of the root element and returns the first match. Blank input,
// failed parsing or any exception gives an empty string, so
// "<s><OpenLastScheme>True</OpenLastScheme></s>" with key OpenLastScheme gives "True".
std::string XmlChildText(const std::string& xml, const std::string& key) {
    if (Trim(xml).empty()) return {};
    try {
        XmlDocument doc(936);
        if (!doc.LoadXml(xml)) return {};
        for (const XmlNode& child : doc.DocumentElement().ChildNodes())
            if (child.NodeType() == XmlNodeType::Element && child.NodeName() == key) return child.Text();
    } catch (const std::exception&) {
    }
    return {};
}

// The user-define path whose children OpenLastScheme and LastScheme hold the scheme options.
constexpr const char* kSettings = "QuerySettings001";

// TListView and TConditionGrid must be registered before the resource is loaded, because the
// form's resource creates them by class.
bool RegisterClasses() {
    RegisterUiClasses();
    RegisterLanguageClasses();
    RegisterClass(TListView::StaticClass());
    RegisterClass(TConditionGrid::StaticClass());
    return true;
}

}  // namespace

// The first call runs the registration through the static flag. Each Field name must match the
// resource's component name for that control to be bound.
const TClassInfo& TQBEForm::StaticClass() {
    static const bool registered = RegisterClasses();
    (void)registered;
    using T = TQBEForm;
    static const TClassInfo info = ClassBuilder<T>("TQBEForm", &TForm::StaticClass())
                                       .Creatable()
                                       .Resource(res::KlQBE)
                                       .Field("pnlScheme", &T::pnlScheme)
                                       .Field("pnlTopRow", &T::pnlTopRow)
                                       .Field("lblScheme", &T::lblScheme)
                                       .Field("lblTopRow", &T::lblTopRow)
                                       .Field("lblSort", &T::lblSort)
                                       .Field("btnSaveScheme", &T::btnSaveScheme)
                                       .Field("btnOpenScheme", &T::btnOpenScheme)
                                       .Field("btnDeleteScheme", &T::btnDeleteScheme)
                                       .Field("btnRenameScheme", &T::btnRenameScheme)
                                       .Field("btnShareScheme", &T::btnShareScheme)
                                       .Field("lstCondition", &T::lstCondition)
                                       .Field("chkOpenLast", &T::chkOpenLast)
                                       .Field("chkBody", &T::chkBody)
                                       .Field("cboTopRow", &T::cboTopRow)
                                       .Field("cboHeadField", &T::cboHeadField)
                                       .Field("cboHeadOp", &T::cboHeadOp)
                                       .Field("cboBodyField", &T::cboBodyField)
                                       .Field("cboBodyOp", &T::cboBodyOp)
                                       .Field("pgMain", &T::pgMain)
                                       .Field("tbsGeneral", &T::tbsGeneral)
                                       .Field("tbsAdvanced", &T::tbsAdvanced)
                                       .Field("tbsBody", &T::tbsBody)
                                       .Field("sg1", &T::sg1)
                                       .Field("edHeadValue", &T::edHeadValue)
                                       .Field("edBodyValue", &T::edBodyValue)
                                       .Field("btnHeadAdd", &T::btnHeadAdd)
                                       .Field("btnHeadClear", &T::btnHeadClear)
                                       .Field("btnBodyAdd", &T::btnBodyAdd)
                                       .Field("btnBodyClear", &T::btnBodyClear)
                                       .Field("btnSortAdd", &T::btnSortAdd)
                                       .Field("btnSortRemove", &T::btnSortRemove)
                                       .Field("btnOK", &T::btnOK)
                                       .Field("btnCancel", &T::btnCancel)
                                       .Field("grpHeadLogic", &T::grpHeadLogic)
                                       .Field("grpBodyLogic", &T::grpBodyLogic)
                                       .Field("rbHeadAnd", &T::rbHeadAnd)
                                       .Field("rbHeadOr", &T::rbHeadOr)
                                       .Field("rbBodyAnd", &T::rbBodyAnd)
                                       .Field("rbBodyOr", &T::rbBodyOr)
                                       .Field("moHead", &T::moHead)
                                       .Field("moBody", &T::moBody)
                                       .Field("moMsgLNG", &T::moMsgLNG)
                                       .Field("lstSortFrom", &T::lstSortFrom)
                                       .Field("lstSortTo", &T::lstSortTo)
                                       .Field("KlConverter", &T::KlConverter)
                                       .Field("LangController", &T::LangController)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("btnOKClick", &T::btnOKClick)
                                       .Method("btnHeadAddClick", &T::btnHeadAddClick)
                                       .Method("btnBodyAddClick", &T::btnBodyAddClick)
                                       .Method("btnHeadClearClick", &T::btnHeadClearClick)
                                       .Method("btnBodyClearClick", &T::btnBodyClearClick)
                                       .Method("cboHeadFieldChange", &T::cboHeadFieldChange)
                                       .Method("cboBodyFieldChange", &T::cboBodyFieldChange)
                                       .Method("btnSortAddClick", &T::btnSortAddClick)
                                       .Method("btnSortRemoveClick", &T::btnSortRemoveClick)
                                       .Method("lstSortToKeyDown", &T::lstSortToKeyDown)
                                       .Method("chkBodyClick", &T::chkBodyClick)
                                       .Method("btnSaveSchemeClick", &T::btnSaveSchemeClick)
                                       .Method("btnOpenSchemeClick", &T::btnOpenSchemeClick)
                                       .Method("btnDeleteSchemeClick", &T::btnDeleteSchemeClick)
                                       .Method("btnRenameSchemeClick", &T::btnRenameSchemeClick)
                                       .Method("btnShareSchemeClick", &T::btnShareSchemeClick)
                                       .Build();
    return info;
}

TQBEForm::TQBEForm(TComponent* owner) : TForm(owner) {}
TQBEForm::~TQBEForm() = default;

// Conversion and the language package run before any list is filled, so the texts built below are
// not converted a second time by ConvertForm.
void TQBEForm::AfterConstruction() {
    TForm::AfterConstruction();
    const std::string ui = KlConverter ? KlConverter->UICodePage() : "936";
    // This pad width for captions in the field and sort lists must be set before BuildFieldLists
    // runs: 14 on the two-byte code pages, 22 otherwise.
    labelWidth_ = ui == "936" || ui == "950" ? 14 : 22;
    if (KlConverter) {
        KlConverter->ConvertForm(*this, "", true);
        TCodeConverter::ApplyFontRule(KlConverter->UIConvertMode(), *Font());
    }
    if (LangController) LangController->ApplyClassChain(*this, &TForm::StaticClass());
    const TDesignType design = LangController ? LangController->DesignType() : dtClient;
    auto lang = [&](const char* id, const std::string& def) {
        return TKlLangController::GetLangText(design, "TQBEForm", id, def);
    };
    // Messages: the package's lines replace the built-in ones line by line.
    messages_ = DefaultMessages();
    for (auto& m : messages_) m = Display(m);
    std::string joined;
    for (const auto& m : messages_) joined += m + "\r\n";
    const std::string lines = lang("moMsgLngLines", joined);
    // The package text is split on LF after its CRs are removed. An empty line keeps the built-in
    // message and extra lines are ignored, so "A\r\n\r\nC" sets messages 0 and 2 and leaves 1 as
    // it was.
    std::vector<std::string> got = SplitString(StringReplaceAll(lines, "\r", ""), '\n');
    for (std::size_t i = 0; i < got.size() && i < messages_.size(); ++i)
        if (!got[i].empty()) messages_[i] = got[i];
    moMsgLNG->Lines()->SetVector(messages_);

    std::string opDefault;
    // The default operator table is one "caption TAB code" line per operator. The package may
    // replace the table, and ParseQBEOperators reads it back in the same form.
    for (const auto& o : DefaultQBEOperators()) opDefault += Display(o.Caption) + "\t" + o.Code + "\r\n";
    operators_ = ParseQBEOperators(lang("C_Operators", opDefault));
    std::vector<std::string> captions;
    for (const auto& o : operators_) captions.push_back(o.Caption);
    sg1->SetOperatorCaptions(captions);
    sg1->SetTitles(lang("Cells00", Display(Gb("查询字段"))), lang("Cells10", Display(Gb("操作符"))),
                   lang("Cells20", Display(Gb("条件"))));
    // The grid resolves field captions and checks values through this form, so fieldInfos_ and the
    // module must be in place before the grid is used.
    sg1->FindField = [this](const std::string& c) { return FindField(c); };
    sg1->ValidateValue = [this](int row, std::string& v) { return ValidateGridValue(row, v); };
    for (TComboBox* c : {cboHeadOp, cboBodyOp}) {
        c->Items()->Clear();
        // The combos take at most the first nine operators, in the order of operators_, because
        // AddFree passes the combo's item index as the operator index.
        for (std::size_t i = 0; i < 9 && i < operators_.size(); ++i) c->Items()->Add(operators_[i].Caption);
        c->SetItemIndex(0);
    }
    // The row-limit choices start with 500, the same value GetTopRow returns when the text does
    // not parse.
    cboTopRow->Items()->SetVector({"500", "0", "100", "200", "1000", "1500"});
    cboTopRow->SetText("500");
    lstCondition->SetShowColumnHeaders(true);
    lstCondition->Columns()->Clear();
    static_cast<TListColumn*>(lstCondition->Columns()->Add())->SetCaption(MsgLine(2));
    static_cast<TListColumn*>(lstCondition->Columns()->Add())->SetCaption(MsgLine(3));
    lstCondition->SetColumnsAutoSize(true);
    // The body page stays hidden until chkBody is ticked.
    tbsBody->SetTabVisible(false);
    pgMain->SetActivePageIndex(0);
    OnActivate = [this](TObject*) { Activated(); };
}

// Display and FromData both convert to the screen's code page; ToData converts back to the data's.
// Without a converter, each returns its text unchanged.
std::string TQBEForm::Display(const std::string& gb) const {
    return KlConverter ? VarToStr(KlConverter->ToDisplay(Variant(gb))) : gb;
}
std::string TQBEForm::ToData(const std::string& text) const {
    return KlConverter ? VarToStr(KlConverter->FromDisplay(Variant(text))) : text;
}
std::string TQBEForm::FromData(const std::string& text) const {
    return KlConverter ? VarToStr(KlConverter->ToDisplay(Variant(text))) : text;
}
// True for the code pages 936 and 950, and also when there is no converter, because the default is
// "936".
bool TQBEForm::TwoByte() const {
    const std::string ui = KlConverter ? KlConverter->UICodePage() : "936";
    return ui == "936" || ui == "950";
}

// Out-of-range indexes give an empty string, and ShowError shows nothing for an empty string.
std::string TQBEForm::MsgLine(int index) const {
    return index >= 0 && index < static_cast<int>(messages_.size()) ? messages_[static_cast<std::size_t>(index)]
                                                                   : std::string();
}

// Nothing is shown without a converter, so errors pass silently then.
void TQBEForm::ShowError(const std::string& text) const {
    if (text.empty() || !KlConverter) return;
    KlConverter->ShowDialog(text, mtError, Buttons({mbOK}));
}

// Without a converter the answer is always no, so callers take the cautious path.
bool TQBEForm::AskYesNo(const std::string& text) const {
    return KlConverter && KlConverter->ShowDialog(text, mtConfirmation, Buttons({mbYes, mbNo})) == mrYes;
}

// --- sources ---

void TQBEForm::SetModule(TdmBase& module) {
    // A new scheme store is made for each module, replacing any earlier one. The OpenLastScheme
    // tick is read from the stored options, and every click writes it back; a failure to write is
    // ignored.
    module_ = &module;
    schemes_ = std::make_unique<TQuerySchemes>(module);
    if (module.Brokers && chkOpenLast)
        chkOpenLast->SetChecked(XmlChildText(module.Brokers->GetUserDefine(kSettings), "OpenLastScheme") == "True");
    chkOpenLast->OnClick = [this](TObject*) {
        if (module_ && module_->Brokers)
            try {
                module_->Brokers->SetUserDefine(std::string(kSettings) + "/OpenLastScheme",
                                                chkOpenLast->Checked() ? "True" : "False");
            } catch (const std::exception&) {
            }
    };
}

void TQBEForm::SetMainSource(TClientDataSet* dataSet, const std::string& table, bool noRowLimit,
                             const std::string& selectList, const std::string& keyFields) {
    // BuildFieldLists fills the combos before the grid. BuildGridFieldInfos clears the grid rows,
    // so FillKeyRows must run after it, or the key rows would be lost.
    mainDataSet_ = dataSet;
    mainTable_ = table;
    keyFields_ = keyFields;
    selectList_ = Trim(selectList);
    BuildFieldLists(mainDataSet_, selectList_, false);
    // Without a row limit, the row-limit panel and the body switch are both hidden.
    pnlTopRow->SetVisible(!noRowLimit);
    chkBody->SetVisible(!noRowLimit && hasBody_);
    pgMain->SetActivePageIndex(0);
    try {
        // If loading the schemes fails, the list stays empty; querying works without schemes.
        RefreshSchemeList();
    } catch (const std::exception&) {
        // The list stays empty; querying works without schemes.
    }
    BuildGridFieldInfos();
    FillKeyRows();
}

void TQBEForm::SetBodySource(TClientDataSet* dataSet, const std::string& table, const std::string& join,
                             const std::string& selectList, const std::string& keyFields) {
    bodyDataSet_ = dataSet;
    bodyTable_ = table;
    bodyKeyFields_ = keyFields;
    bodySelectList_ = Trim(selectList);
    // A blank join keeps any join set by an earlier call.
    if (!Trim(join).empty()) bodyJoin_ = join;
    hasBody_ = true;
    // The body switch shows only when the row-limit panel does, matching the rule in
    // SetMainSource.
    chkBody->SetVisible(pnlTopRow->Visible());
    BuildFieldLists(bodyDataSet_, bodySelectList_, true);
}

// Fills the field combo and, for the head only, the sort source list and its two parallel vectors.
// out[i] always describes combo item i, so AddFree can index both with the same number. An
// inactive or missing data set leaves everything empty.
void TQBEForm::BuildFieldLists(TClientDataSet* ds, const std::string& selectList, bool body) {
    std::vector<FreeField>& out = body ? bodyFields_ : headFields_;
    TComboBox* combo = body ? cboBodyField : cboHeadField;
    out.clear();
    combo->Items()->Clear();
    if (!body) {
        lstSortFrom->Items()->Clear();
        sortCaptions_.clear();
        sortWords_.clear();
    }
    if (!ds || !ds->Active()) return;
    // Select entries, an alias written alias=expression turned round.
    std::vector<std::string> entries;
    // An entry written "alias=expression" becomes "expression alias" when the alias has no space:
    // "amt=SUM(X)" becomes "SUM(X) amt".
    for (const std::string& raw : SplitString(selectList, ',')) {
        std::string e = Trim(raw);
        const std::size_t eq = e.find('=');
        if (eq != std::string::npos && eq > 0 && e.substr(0, eq).find(' ') == std::string::npos)
            e = Trim(e.substr(eq + 1)) + " " + e.substr(0, eq);
        entries.push_back(e);
    }
    const std::string& table = body ? bodyTable_ : mainTable_;
    std::vector<std::pair<std::string, FreeField>> regular, audit;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField& f = ds->Fields()[i];
        // Only data fields are offered; calculated fields and nested data sets are skipped.
        if (f.FieldKind() != fkData || f.DataType() == ftDataSet) continue;
        const std::string name = f.FieldName();
        // Item starts as the bare field name. IsDate is true when the field uses the module's date
        // text handler or is one of the two audit dates.
        FreeField ff{name, name, f.DataType(),
                     HandlerIs(module_, ds, f, "OnGetText", "DateFieldGetText") || name == "CREATE_DATE" ||
                         name == "MODI_DATE"};
        const std::string caption = f.DisplayLabel();
        if (IsAudit(name)) {
            audit.push_back({caption, ff});
            continue;
        }
        // Visible fields with a numbered name (three digits also count for the body), and every
        // field of ATTACH, are listed with the bare name as the item.
        const bool numbered = NumberedName(name, 2) || (body && NumberedName(name, 3));
        if ((numbered && f.Visible()) || SameText(table, "ATTACH")) {
            regular.push_back({caption, ff});
            continue;
        }
        if (!f.Visible()) continue;
        const std::string* entry = nullptr;
        // The first entry that contains the name anywhere is used, and the item becomes the text
        // before " name". For TOTAL, "SUM(X) TOTAL" gives "SUM(X)"; an entry that is just "TOTAL"
        // stays whole.
        for (const auto& e : entries)
            if (e.find(name) != std::string::npos) {
                entry = &e;
                break;
            }
        if (entry) {
            // Body entries that hold a sub-select are not offered.
            if (body && UpperCase(*entry).find("SELECT") != std::string::npos) continue;
            const std::size_t at = entry->find(" " + name);
            ff.Item = Trim(at == std::string::npos ? *entry : entry->substr(0, at));
            regular.push_back({caption, ff});
        } else if (!entries.empty()) {
            regular.push_back({caption, ff});
        }
    }
    (void)table;
    for (auto* list : {&regular, &audit})
        for (const auto& [caption, ff] : *list) {
            // Each line is the padded caption, two spaces, then the item, so the lines line up in
            // the lists.
            const std::string item = Pad(caption, labelWidth_) + "  " + ff.Item;
            combo->Items()->Add(item);
            out.push_back(ff);
            if (!body) {
                lstSortFrom->Items()->Add(item);
                sortCaptions_.push_back(item);
                sortWords_.push_back(ff.Item);
            }
        }
    if (combo->Items()->Count() > 0) combo->SetItemIndex(0);
}

// Builds the grid's field list and fieldInfos_ from the visible data fields of a known type class.
// Each field gets an expression, date or year-month flags with the module's edit mask, a check box
// flag, and pick items. fieldInfos_ and the grid's items keep the same order.
void TQBEForm::BuildGridFieldInfos() {
    fieldInfos_.clear();
    sg1->ClearRows();
    std::vector<std::pair<std::string, std::string>> items;
    if (!mainDataSet_ || !mainDataSet_->Active()) {
        sg1->SetFieldItems(items);
        return;
    }
    TComponent* ownerForm = module_ ? module_->Owner() : nullptr;
    for (int i = 0; i < mainDataSet_->FieldCount(); ++i) {
        TField& f = mainDataSet_->Fields()[i];
        if (f.FieldKind() != fkData || !f.Visible() || TypeClassOf(f.DataType()) == TTypeClass::Other) continue;
        const std::string name = f.FieldName();
        TQBEField info;
        info.Caption = Trim(f.DisplayLabel());
        info.DataType = f.DataType();
        // Numbered names and ATTACH fields use "table.name" directly.
        if (NumberedName(name, 2) || SameText(mainTable_, "ATTACH")) {
            info.Expression = mainTable_ + "." + name;
        } else if (const std::size_t at = selectList_.find(name); at != std::string::npos) {
            const std::string before = selectList_.substr(0, at);
            const std::size_t comma = before.rfind(',');
            info.Expression = Trim(comma == std::string::npos ? before : before.substr(comma + 1));
            if (info.Expression.empty()) info.Expression = mainTable_ + "." + name;
        } else if (selectList_.empty()) {
            // With an empty select list, a non-numbered field gets no grid entry at all.
            continue;
        } else {
            info.Expression = mainTable_ + "." + name;
        }
        info.IsDate = name.find("CREATE_DATE") != std::string::npos || name.find("MODI_DATE") != std::string::npos ||
                      HandlerIs(module_, mainDataSet_, f, "OnGetText", "DateFieldGetText");
        info.IsYearMonth = HandlerIs(module_, mainDataSet_, f, "OnGetText", "YMFieldGetText");
        if (module_) info.EditMask = info.IsDate ? module_->DateFieldEditMask() : info.IsYearMonth ? module_->YMFieldEditMask() : "";
        // Check box fields edit as Y/N, so any date mask is dropped.
        if (mainDataSet_->FieldControl(name).kind == TClientDataSet::TFieldControl::CheckBox) {
            info.IsCheckBox = true;
            info.EditMask.clear();
        }
        // The owner form's look-up combos on this field lend their lists ("text<TAB>code").
        if (ownerForm)
            for (int c = 0; c < ownerForm->ComponentCount(); ++c) {
                TComponent* comp = ownerForm->Components(c);
                if (comp->ClassType().Name().find("ComboBox") == std::string::npos) continue;
                if (!IsPublishedProp(comp, "Items") || !IsPublishedProp(comp, "DataField") ||
                    !SameText(GetStrProp(comp, "DataField"), name))
                    continue;
                TObject* list = GetObjectProp(comp, "Items");
                if (auto* strings = dynamic_cast<TStrings*>(list)) {
                    info.PickItems.clear();
                    for (int k = 0; k < strings->Count(); ++k) {
                        const std::string& s = strings->Strings(k);
                        const std::size_t tab = s.find('\t');
                        info.PickItems.push_back(tab == std::string::npos ? std::make_pair(s, s)
                                                                          : std::make_pair(s.substr(0, tab), s.substr(tab + 1)));
                    }
                }
            }
        items.push_back({info.Caption, name});
        fieldInfos_.push_back({name, std::move(info)});
    }
    sg1->SetFieldItems(items);
}

// Matches captions with case ignored after trimming; the first match wins. The pointer stays valid
// only until BuildGridFieldInfos rebuilds fieldInfos_.
const TQBEField* TQBEForm::FindField(const std::string& caption) const {
    const std::string want = UpperCase(Trim(caption));
    for (const auto& [name, info] : fieldInfos_)
        if (UpperCase(info.Caption) == want) return &info;
    return nullptr;
}

// Adds one grid row per visible key field, in keyFields_ order, with the first operator and AND.
// Row 0 already exists after ClearRows, so rows are appended only from the second key on.
void TQBEForm::FillKeyRows() {
    if (!mainDataSet_) return;
    int row = 0;
    for (const std::string& raw : SplitString(keyFields_, ',')) {
        TField* f = mainDataSet_->FindField(Trim(raw));
        if (!f || !f->Visible()) continue;
        if (row > 0) sg1->AppendRow();
        sg1->SetCell(row, 1, operators_.empty() ? std::string() : operators_.front().Caption);
        sg1->SetCell(row, 3, "AND");
        // ChooseField empties the value cell and sets the editor for the field, so it must not
        // come after a value is set.
        sg1->ChooseField(row, Trim(f->DisplayLabel()));
        ++row;
    }
    // The cursor goes to the first key's value cell, ready for typing.
    if (row > 0) sg1->SetCurrentCell(0, TConditionGrid::colValue);
}

bool TQBEForm::ValidateGridValue(int row, std::string& value) {
    const TQBEField* f = FindField(sg1->Cell(row, TConditionGrid::colField));
    // Values are accepted without checking when the row has no known field, the value is blank, or
    // there is no module.
    if (!f || Trim(value).empty() || !module_) return true;
    if (f->IsDate) {
        const std::string stored = DisplayDateToStored(value, module_->DateFormatType, module_->DateSeparator);
        if (!IsValidYMD(stored)) {
            ShowError(MsgLine(6));
            return false;
        }
    } else if (f->IsYearMonth) {
        const std::string stored = DisplayYearMonthToStored(value, module_->DateFormatType, module_->DateSeparator);
        std::int32_t m = 0;
        // The stored year-month needs more than five characters, with characters 4–5 giving a
        // month from 1 to 12: "202405" passes, while "202413" and "20245" are refused.
        if (stored.size() <= 5 || !TryStrToInt(stored.substr(4, 2), m) || m < 1 || m > 12) {
            ShowError(MsgLine(7));
            return false;
        }
    }
    return true;
}

// --- row limit ---

void TQBEForm::SetDefaultTopRow(int n) {
    const std::string text = IntToStr(n);
    int at = cboTopRow->Items()->IndexOf(text);
    if (at < 0) {
        cboTopRow->Items()->Insert(0, text);
        at = 0;
    }
    cboTopRow->SetItemIndex(at);
    cboTopRow->SetText(text);
}

// Any text that does not parse as an integer gives 500; "0" gives 0.
int TQBEForm::GetTopRow() const {
    std::int32_t n = 0;
    return TryStrToInt(Trim(cboTopRow->Text()), n) ? n : 500;
}

// --- free conditions ---

void TQBEForm::AddFree(bool body) {
    TEdit* editor = body ? edBodyValue : edHeadValue;
    TComboBox* fieldCombo = body ? cboBodyField : cboHeadField;
    TComboBox* opCombo = body ? cboBodyOp : cboHeadOp;
    TMemo* memo = body ? moBody : moHead;
    const std::vector<FreeField>& fields = body ? bodyFields_ : headFields_;
    std::string value = editor->Text();
    if (value.empty()) {
        ShowError(MsgLine(0));
        editor->SetFocus();
        return;
    }
    const int at = fieldCombo->ItemIndex();
    // A field combo without a selection adds nothing and shows no message.
    if (at < 0 || at >= static_cast<int>(fields.size())) return;
    const FreeField& ff = fields[static_cast<std::size_t>(at)];
    if (ff.IsDate && module_) {
        const std::string stored = DisplayDateToStored(value, module_->DateFormatType, module_->DateSeparator);
        // If the date cannot be converted, the typed text is used as it is.
        if (!stored.empty()) value = stored;
    }
    // Only head fields have pick items, found through fieldInfos_ by name; a body value is never
    // mapped.
    if (const TQBEField* info = body ? nullptr : [&]() -> const TQBEField* {
            for (const auto& [n, i] : fieldInfos_)
                if (n == ff.Name) return &i;
            return nullptr;
        }())
        for (const auto& [display, code] : info->PickItems)
            if (display == value) value = code;
    TFreeCondition c;
    c.FieldName = ff.Name;
    c.Item = ff.Item;
    c.Table = body ? bodyTable_ : mainTable_;
    c.SelectList = body ? bodySelectList_ : selectList_;
    c.DataType = ff.Type;
    // No selected operator counts as index 0, the first operator.
    c.OperatorIndex = std::max(0, opCombo->ItemIndex());
    c.Value = value;
    c.DatePartOnly = SameText(ff.Name, "CREATE_DATE") || SameText(ff.Name, "MODI_DATE");
    TQBEContext ctx;
    ctx.TwoByte = TwoByte();
    const std::string condition = FreeCondition(c, ctx);
    // An empty result from FreeCondition adds no line and leaves the typed value for the user to
    // correct.
    if (condition.empty()) {
        editor->SetFocus();
        return;
    }
    const bool orLogic = body ? rbBodyOr->Checked() : rbHeadOr->Checked();
    if (memo->Lines()->Count() > 0) memo->Lines()->Add(std::string("  ") + (orLogic ? "OR" : "AND") + " " + condition);
    else memo->Lines()->Add(condition);
    (body ? grpBodyLogic : grpHeadLogic)->SetEnabled(true);
    editor->SetText("");
}

void TQBEForm::btnHeadAddClick(TObject*) { AddFree(false); }
void TQBEForm::btnBodyAddClick(TObject*) { AddFree(true); }
// After clearing, the logic choice is disabled, because the next line added is the first again and
// carries no logic word.
void TQBEForm::btnHeadClearClick(TObject*) {
    moHead->Clear();
    grpHeadLogic->SetEnabled(false);
}
void TQBEForm::btnBodyClearClick(TObject*) {
    moBody->Clear();
    grpBodyLogic->SetEnabled(false);
}
// A new field empties the value, so a pick or date value meant for the old field is not reused.
void TQBEForm::cboHeadFieldChange(TObject*) { edHeadValue->SetText(""); }
void TQBEForm::cboBodyFieldChange(TObject*) { edBodyValue->SetText(""); }

// --- sort order ---

void TQBEForm::ShowSortList() {
    lstSortTo->Items()->Clear();
    // The arrow says descending or ascending; on an English screen a letter does.
    const bool glyphs = TwoByte();
    const std::string down = glyphs ? Display(Gb("↓")) : "(D)", up = glyphs ? Display(Gb("↑")) : "(A)";
    for (const auto& [word, desc] : sortChosen_) {
        std::string caption = word;
        for (std::size_t i = 0; i < sortWords_.size(); ++i)
            if (sortWords_[i] == word) caption = sortCaptions_[i];
        lstSortTo->Items()->Add((desc ? down : up) + " " + caption);
    }
}

// Each selected source item, at index i of sortWords_, is appended as ascending unless it is
// already chosen, so no word appears twice.
void TQBEForm::btnSortAddClick(TObject*) {
    for (int i = 0; i < lstSortFrom->Items()->Count(); ++i) {
        if (!lstSortFrom->Selected(i) || i >= static_cast<int>(sortWords_.size())) continue;
        const std::string& w = sortWords_[static_cast<std::size_t>(i)];
        bool chosen = false;
        for (const auto& s : sortChosen_) chosen = chosen || s.first == w;
        if (!chosen) sortChosen_.push_back({w, false});
    }
    ShowSortList();
}

// After removing an item, the selection stays at the same position, or at the new last item.
void TQBEForm::btnSortRemoveClick(TObject*) {
    const int at = lstSortTo->ItemIndex();
    if (at < 0 || at >= static_cast<int>(sortChosen_.size())) return;
    sortChosen_.erase(sortChosen_.begin() + at);
    ShowSortList();
    lstSortTo->SetItemIndex(std::min(at, lstSortTo->Items()->Count() - 1));
}

// Space toggles descending, Ctrl+Up and Ctrl+Down swap with the neighbour, and Delete removes the
// item. Only the toggle reaches the redraw at the end of the method; the other keys redraw
// themselves and return.
void TQBEForm::lstSortToKeyDown(TObject*, Word& key, TShiftState shift) {
    const int at = lstSortTo->ItemIndex();
    if (at < 0 || at >= static_cast<int>(sortChosen_.size())) return;
    if (key == VK_SPACE && shift == TShiftState{}) {
        sortChosen_[static_cast<std::size_t>(at)].second = !sortChosen_[static_cast<std::size_t>(at)].second;
    } else if ((key == VK_UP || key == VK_DOWN) && shift == TShiftState{ssCtrl}) {
        // Ctrl+arrows move the item, as dragging it does.
        const int to = key == VK_UP ? at - 1 : at + 1;
        if (to < 0 || to >= static_cast<int>(sortChosen_.size())) return;
        std::swap(sortChosen_[static_cast<std::size_t>(at)], sortChosen_[static_cast<std::size_t>(to)]);
        ShowSortList();
        lstSortTo->SetItemIndex(to);
        key = 0;
        return;
    } else if (key == VK_DELETE && shift == TShiftState{}) {
        btnSortRemoveClick(this);
        key = 0;
        return;
    } else {
        return;
    }
    ShowSortList();
    lstSortTo->SetItemIndex(at);
    key = 0;
}

// --- pages ---

void TQBEForm::ShowBodyPage(bool on) {
    tbsBody->SetTabVisible(on);
    pgMain->SetActivePage(on ? tbsBody : tbsAdvanced);
}

void TQBEForm::chkBodyClick(TObject*) { ShowBodyPage(chkBody->Checked()); }

// Every showing of the window starts without the body filter.
void TQBEForm::Activated() {
    // Every showing starts without the body filter.
    if (chkBody->Visible() && chkBody->Checked()) {
        chkBody->SetChecked(false);
        tbsBody->SetTabVisible(false);
        if (pgMain->ActivePage() == tbsBody) pgMain->SetActivePage(tbsAdvanced);
    }
}

// On page 0, Enter is left to the grid to move through cells. In the memos, Enter still starts a
// new line.
void TQBEForm::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    if (key == VK_ESCAPE && shift == TShiftState{}) {
        key = 0;
        SetModalResult(mrCancel);
    } else if (key == VK_RETURN && shift == TShiftState{} && pgMain->ActivePageIndex() != 0 &&
               !moHead->Focused() && !moBody->Focused()) {
        // On the free-condition pages Enter confirms; on the grid it moves through the cells.
        key = 0;
        btnOKClick(this);
    }
}

// --- conditions ---

void TQBEForm::DoCondition() {
    const int page = pgMain->ActivePageIndex();
    confirmedWithBody_ = false;
    if (page == 0) {
        // The cell being edited is posted first; otherwise its text would be missing from Rows().
        sg1->PostEditor();
        TQBEContext ctx;
        if (module_) {
            ctx.DateFormatType = module_->DateFormatType;
            ctx.DateSeparator = module_->DateSeparator;
        }
        ctx.TwoByte = TwoByte();
        headCondition_ = GridCondition(sg1->Rows(), [this](const std::string& c) { return FindField(c); }, operators_, ctx);
        combinedCondition_ = headCondition_;
        builtOrder_.clear();
        return;
    }
    if (chkBody->Checked()) {
        headCondition_ = Trim(moHead->Text());
        bodyCondition_ = Trim(moBody->Text());
        // The combination uses the main and body tables, keys and join.
        combinedCondition_ = CombinedCondition(headCondition_, bodyCondition_,
                                               {mainTable_, keyFields_, bodyTable_, bodyJoin_, bodyKeyFields_});
        confirmedWithBody_ = true;
    } else {
        // Without the body filter, the head memo's text is used untrimmed.
        headCondition_ = moHead->Text();
        combinedCondition_ = headCondition_;
    }
    builtOrder_ = OrderText(sortChosen_, selectList_, mainTable_);
}

const std::string& TQBEForm::BuiltCondition() const { return confirmedWithBody_ ? combinedCondition_ : headCondition_; }

// When TryQuery is set, it tests the condition with the order, falling back to the key fields. A
// non-empty reason keeps the window open as it was and shows message 12 followed by the reason.
void TQBEForm::btnOKClick(TObject*) {
    DoCondition();
    if (TryQuery) {
        const std::string order = Trim(builtOrder_).empty() ? keyFields_ : builtOrder_;
        const std::string why = TryQuery(BuiltCondition(), order);
        if (!why.empty()) {
            // The window stays as the user left it, with the reason.
            ShowError(MsgLine(12) + "\r\n" + why);
            return;
        }
    }
    SetModalResult(mrOk);
}

// Focus starts on the grid for page 0 and on the head memo otherwise. A blank order falls back to
// the key fields, as in btnOKClick.
bool TQBEForm::Execute(std::string& condition, std::string& order) {
    SetActiveControl(pgMain->ActivePageIndex() == 0 ? static_cast<TWinControl*>(sg1) : moHead);
    if (ShowModal() != mrOk) return false;
    order = Trim(builtOrder_).empty() ? keyFields_ : builtOrder_;
    condition = BuiltCondition();
    return true;
}

// Builds without showing the window. Unlike Execute, the order is builtOrder_ as it is, so it may
// be empty.
void TQBEForm::BuildCondition(std::string& condition, std::string& order) {
    DoCondition();
    condition = BuiltCondition();
    order = builtOrder_;
}

// --- schemes ---

std::string TQBEForm::SchemeContent() const {
    TSchemeContent s;
    s.Page = pgMain->ActivePageIndex();
    s.TopRow = cboTopRow->Text();
    s.Rows = sg1->Rows();
    s.HeadText = moHead->Text();
    s.BodyText = moBody->Text();
    s.Sort = sortChosen_;
    // Rows, memos and sort are copied from the controls, so the grid's editor must already be
    // posted by the caller, as btnSaveSchemeClick does.
    s.BodyOn = chkBody->Checked();
    // Saved in the database's code page, as every stored text.
    for (auto& r : s.Rows) {
        // Logic words are stored as they are; only field, operator and value texts are converted.
        r.Field = ToData(r.Field);
        r.Operator = ToData(r.Operator);
        r.Value = ToData(r.Value);
    }
    s.HeadText = ToData(s.HeadText);
    s.BodyText = ToData(s.BodyText);
    return EncodeScheme(s);
}

// Restores either the grid (page 0) or the memos, sort order and body switch (any other page). Any
// exception gives false with the controls partly filled.
bool TQBEForm::LoadScheme(int page, const std::string& content) {
    try {
        const TSchemeContent s = DecodeScheme(page, content);
        pgMain->SetActivePageIndex(page == 0 ? 0 : 1);
        if (!Trim(s.TopRow).empty()) cboTopRow->SetText(s.TopRow);
        if (page == 0) {
            sg1->ClearRows();
            for (std::size_t i = 0; i < s.Rows.size(); ++i) {
                const int row = static_cast<int>(i);
                // ChooseField runs before the operator and value are set, because it empties the
                // value cell.
                if (row > 0) sg1->AppendRow();
                sg1->ChooseField(row, FromData(Trim(s.Rows[i].Field)));
                sg1->SetCell(row, 1, FromData(s.Rows[i].Operator));
                sg1->SetCell(row, 2, FromData(s.Rows[i].Value));
                sg1->SetCell(row, 3, s.Rows[i].Logic);
            }
            return true;
        }
        moHead->SetText(FromData(s.HeadText));
        sortChosen_ = s.Sort;
        ShowSortList();
        chkBody->SetChecked(s.BodyOn);
        tbsBody->SetTabVisible(s.BodyOn);
        moBody->SetText(FromData(s.BodyText));
        // The active page follows the saved body switch, and each logic choice is enabled only
        // when its memo already has lines.
        pgMain->SetActivePage(s.BodyOn ? tbsBody : tbsAdvanced);
        grpHeadLogic->SetEnabled(moHead->Lines()->Count() > 0);
        grpBodyLogic->SetEnabled(moBody->Lines()->Count() > 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Items are added in Records order, which SelectedSchemeName relies on to map a list index back to
// a record.
void TQBEForm::RefreshSchemeList() {
    lstCondition->Items()->Clear();
    if (!schemes_) return;
    schemes_->Refresh();
    for (const TSchemeRecord& r : schemes_->Records()) {
        auto* item = static_cast<TListItem*>(lstCondition->Items()->Add());
        // Others' schemes carry their owner; mine say when they are shared.
        std::string caption = FromData(r.Name);
        if (!r.Own) caption += " (" + r.Creator + ")";
        else if (r.Shared) caption += " *";
        item->SetCaption(caption);
        // A date of the form YYYYMMDD… is shown as YYYY/MM/DD; shorter texts are shown unchanged.
        const std::string d = r.Date.size() >= 8 ? r.Date.substr(0, 4) + "/" + r.Date.substr(4, 2) + "/" + r.Date.substr(6, 2)
                                                 : r.Date;
        item->SubItems()->Add(d);
    }
}

// Returns the first selected scheme's stored name, in the data's code page, or empty when nothing
// is selected.
std::string TQBEForm::SelectedSchemeName() const {
    for (int i = 0; i < lstCondition->Items()->Count(); ++i)
        if (lstCondition->Selected(i) && schemes_ && i < static_cast<int>(schemes_->Records().size()))
            return schemes_->Records()[static_cast<std::size_t>(i)].Name;
    return {};
}

// The stored name becomes the LastScheme option; a failure to write is ignored.
void TQBEForm::RememberScheme(const std::string& name) {
    if (!module_ || !module_->Brokers) return;
    try {
        module_->Brokers->SetUserDefine(std::string(kSettings) + "/LastScheme", name);
    } catch (const std::exception&) {
    }
}

// A scheme that cannot be found or loaded is not remembered.
bool TQBEForm::OpenScheme(const std::string& name) {
    const TSchemeRecord* r = schemes_ ? schemes_->Find(name, false) : nullptr;
    if (!r || !LoadScheme(r->Page, r->Content)) return false;
    RememberScheme(name);
    return true;
}

// Returns the name of the last scheme only when OpenLastScheme is "True"; it does not open the
// scheme.
std::string TQBEForm::StartupScheme() {
    if (!module_ || !module_->Brokers) return {};
    const std::string xml = module_->Brokers->GetUserDefine(kSettings);
    if (XmlChildText(xml, "OpenLastScheme") != "True") return {};
    return XmlChildText(xml, "LastScheme");
}

void TQBEForm::btnSaveSchemeClick(TObject*) {
    if (!schemes_) return;
    // A refused grid value stops the save before the name is asked for.
    if (!sg1->PostEditor()) return;
    std::string name;
    bool replace = false;
    if (!TfrmDocuCondition::AskSchemeName(this, Caption(), "",
                                          [this](const std::string& n) { return schemes_->Find(ToData(n), true) != nullptr; },
                                          name, replace))
        return;
    std::string why;
    try {
        // Save reports failure as a reason string; an exception is turned into a reason in the
        // same way.
        why = schemes_->Save(ToData(name), SchemeContent(), pgMain->ActivePageIndex(), replace);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!why.empty()) {
        ShowError(MsgLine(1) + "\r\n" + why);
        return;
    }
    // A saved scheme becomes the last scheme, the list is reloaded, and SchemesChanged tells the
    // owner.
    RememberScheme(ToData(name));
    RefreshSchemeList();
    if (SchemesChanged) SchemesChanged();
}

void TQBEForm::btnOpenSchemeClick(TObject*) {
    const std::string name = SelectedSchemeName();
    if (name.empty()) return;
    if (!OpenScheme(name)) ShowError(MsgLine(4));
}

void TQBEForm::btnDeleteSchemeClick(TObject*) {
    const std::string name = SelectedSchemeName();
    if (name.empty()) return;
    const TSchemeRecord* r = schemes_->Find(name, true);
    if (!r) {
        ShowError(MsgLine(14));
        return;
    }
    // The question is message 5 followed by the scheme's display name; the user must answer yes.
    if (!AskYesNo(MsgLine(5) + FromData(name))) return;
    const std::string why = schemes_->Remove(name);
    if (!why.empty()) {
        ShowError(why);
        return;
    }
    RefreshSchemeList();
    if (SchemesChanged) SchemesChanged();
}

void TQBEForm::btnRenameSchemeClick(TObject*) {
    const std::string old = SelectedSchemeName();
    if (old.empty()) return;
    if (!schemes_->Find(old, true)) {
        ShowError(MsgLine(14));
        return;
    }
    std::string name;
    bool replace = false;
    // No existence test is passed, so the dialog never asks about replacing; the checks below
    // handle an existing name.
    if (!TfrmDocuCondition::AskSchemeName(this, Caption(), FromData(old), nullptr, name, replace)) return;
    const std::string stored = ToData(name);
    if (Trim(name).empty()) return ShowError(MsgLine(8));
    // The 20-byte limit is checked on the name in the data's code page, so a name typed within the
    // limit can still fail after conversion.
    if (stored.size() > 20) return ShowError(MsgLine(9));
    // An unchanged name does nothing and shows no message.
    if (stored == old) return;
    if (schemes_->Find(stored, true)) return ShowError(MsgLine(10));
    const std::string why = schemes_->Rename(old, stored);
    if (!why.empty()) return ShowError(MsgLine(11) + "\r\n" + why);
    RefreshSchemeList();
    if (SchemesChanged) SchemesChanged();
}

void TQBEForm::btnShareSchemeClick(TObject*) {
    const std::string name = SelectedSchemeName();
    if (name.empty()) return;
    const TSchemeRecord* r = schemes_->Find(name, true);
    if (!r) return ShowError(MsgLine(14));
    // Each click flips the scheme's shared state; the list is reloaded so the "*" mark follows.
    const std::string why = schemes_->Share(name, !r->Shared);
    if (!why.empty()) return ShowError(why);
    RefreshSchemeList();
}

}  // namespace tv
