/*
 * Builds the root document form. FormCreate creates the session broker and data module and sets
 * default rights. Initialize, called by whoever starts the form, then copies the host's identity
 * into the broker, connects services, loads rights from the server, converts code pages and
 * applies language packages before setting the caption. Function keys arrive through FormKeyDown
 * or HandleUserMessage and go to overridable DoF*Key hooks; the look-up hand-over reuses the F2
 * hook with LookupMode set to 1 or 2. Free helpers turn a POWER_DATA text into a rights bitset and
 * a module path into a program ID and help key.
 */
#include "forms/RadicalCF.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <filesystem>

#include "data/RadicalCD.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/DataControl.h"
#include "platform/component/TypInfo.h"
#include "platform/data/Field.h"
#include "platform/grid/DBGrid.h"
#include "platform/net/SocketConnection.h"
#include "platform/os/Paths.h"
#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/WinControl.h"
#include "platform/ui/Font.h"
#include "res/RadicalCF.h"
#include "runtime/LibSys.h"
#include "runtime/VeltraneINI.h"

namespace tv {

namespace {

// Character pos (1-based) of text is c.
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// Tests the 1-based position pos. A text shorter than pos yields false, so a short permission
// string simply grants nothing more.
bool CharIs(const std::string& text, std::size_t pos, char c) { return text.size() >= pos && text[pos - 1] == c; }

// Only these types count as numeric; FieldLookup strips commas from these fields alone.
bool IsNumberField(const TField& f) {
    switch (f.DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftLargeint:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Elements come from a comma split, and element 0 is never read. Example "x,Y,n,NYYNNNYR": bits
// 0..14 and 37, then 30 from element 1, then from element 3 bits 38 and 39 (positions 2 and 3), 32
// (Y at position 7) and 35 (R at position 8).
TUserRights ParsePowerData(const std::string& powerData, bool& empty) {
    TUserRights rights;
    empty = Trim(powerData).empty();
    // An empty text grants 15..29 only, and none of those bits can be set by a non-empty text.
    if (empty) {
        for (int i = 15; i <= 29; ++i) rights.set(i);
        return rights;
    }
    for (int i = 0; i <= 14; ++i) rights.set(i);
    rights.set(37);
    const std::vector<std::string> e = SplitString(powerData, ',');
    const auto element = [&e](std::size_t i) { return i < e.size() ? e[i] : std::string(); };
    // Only elements 1 and 2 accept a lower-case "y"; the positional flags below need upper-case.
    const auto yes = [](const std::string& s) { return s == "Y" || s == "y"; };
    if (yes(element(1))) rights.set(30);
    if (yes(element(2))) rights.set(31);
    const std::string e3 = element(3);
    for (int i = 0; i < 5; ++i)
        if (CharIs(e3, 2 + i, 'Y')) rights.set(38 + i);
    if (CharIs(e3, 7, 'Y')) rights.set(32);
    if (CharIs(e3, 7, 'R')) rights.set(34);
    if (CharIs(e3, 8, 'Y')) rights.set(33);
    if (CharIs(e3, 8, 'R')) rights.set(35);
    const int tail[] = {36, 43, 44, 45};
    for (int i = 0; i < 4; ++i)
        if (CharIs(e3, 9 + i, 'Y')) rights.set(tail[i]);
    const std::string e4 = element(4), e5 = element(5);
    for (int i = 0; i < 7; ++i) {
        if (CharIs(e4, 1 + i, 'Y')) rights.set(46 + i);
        if (CharIs(e5, 1 + i, 'Y')) rights.set(53 + i);
    }
    return rights;
}

std::string ProgramIDFromPath(const std::string& modulePath) {
    if (modulePath.empty()) return {};
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text
    // becomes the name.
    std::string name = modulePath.substr(modulePath.find_last_of("/\\") + 1);
    // A shared library on this system carries the "lib" prefix the program code does not.
    if (name.size() > 3 && name.compare(0, 3, "lib") == 0) name.erase(0, 3);
    // Cutting at the first dot and then dropping trailing non-digits turns "RVMI32C.so" into
    // "RVMI32C" and then "RVMI32". A name with no digit ends up empty.
    name = name.substr(0, name.find('.'));
    while (!name.empty() && !IsDigitChar(name.back())) name.pop_back();
    return UpperCase(name);
}

std::string HelpKeyOf(const std::string& programID) {
    if (programID.size() < 4) return {};
    const char c = programID[3];
    std::string digit;
    if (c == 'I' || c == 'Q') digit = "1";
    else if (c == 'A') digit = "6";
    else if (c == 'M') digit = "8";
    else return {};
    return digit + (c == 'I' ? "1" : "4") + programID.substr(programID.size() >= 2 ? programID.size() - 2 : 0);
}

// The whole class chain is checked, so a class derived from any class whose name ends in "Grid"
// also counts.
bool IsGrid(const TControl* control) {
    if (!control) return false;
    for (const TClassInfo* c = &control->ClassType(); c; c = c->Parent())
        if (c->Name().size() >= 4 && c->Name().compare(c->Name().size() - 4, 4, "Grid") == 0) return true;
    return false;
}

// Walks every parent control, whereas FocusUnlessInGrid and FormKeyPress look only at the direct
// parent.
bool IsInGrid(const TControl* control) {
    for (const TControl* c = control; c; c = c->Parent())
        if (IsGrid(c)) return true;
    return false;
}

const TClassInfo& TfrmRadical::StaticClass() {
    using T = TfrmRadical;
    // Unlike TKLForm this entry is not marked creatable. It adds the form resource and publishes
    // the eight handlers by name.
    static const TClassInfo info = ClassBuilder<T>("TfrmRadical", &TKLForm::StaticClass())
                                       .Resource(res::RadicalCF)
                                       .Method("FormCreate", &T::FormCreate)
                                       .Method("FormDestroy", &T::FormDestroy)
                                       .Method("FormClose", &T::FormClose)
                                       .Method("FormKeyDown", &T::FormKeyDown)
                                       .Method("FormKeyPress", &T::FormKeyPress)
                                       .Method("FormResize", &T::FormResize)
                                       .Method("FormShow", &T::FormShow)
                                       .Method("FormPaint", &T::FormPaint)
                                       .Build();
    return info;
}

TfrmRadical::TfrmRadical(TComponent* owner) : TKLForm(owner) {}

void TfrmRadical::AfterConstruction() {
    // The dynamic_cast leaves DataModule null when the class creates something that is not a
    // TdmRadical. FormCreate repeats this step, so the null test keeps a second module from being
    // made.
    if (!DataModule)
        if (const TClassInfo* cls = DataModuleClass()) DataModule = dynamic_cast<TdmRadical*>(cls->Create(this));
    TKLForm::AfterConstruction();
}

void TfrmRadical::SetModulePath(const std::string& path) {
    TDocumentForm::SetModulePath(path);
    // The broker link's program ID is derived again from each new path.
    brokerLink_.ProgramID = GetProgramID();
}

std::string TfrmRadical::GetProgramID() const { return ProgramIDFromPath(ModulePath()); }

// A module path decides by its extension. Anything not ending in ".exe" (case-insensitive),
// including a path under four characters, counts as hosted.
bool TfrmRadical::IsHosted() {
    if (!ModulePath().empty()) {
        const std::string& path = ModulePath();
        return path.size() < 4 || !SameText(path.substr(path.size() - 4), ".exe");
    }
    // With no path, an executable whose upper-cased file name contains "PALLAS" is hosted.
    // Otherwise the executable becomes the module path, so later calls take the first branch and
    // keep answering false.
    const std::string exe = QCoreApplication::applicationFilePath().toStdString();
    if (UpperCase(exe.substr(exe.find_last_of('/') + 1)).find("PALLAS") != std::string::npos) return true;
    SetModulePath(exe);
    return false;
}

// --- creation and life ---

void TfrmRadical::FormCreate(TObject* sender) {
    // The base handler sets translateOnShow_ true, so the false below must come after it;
    // Initialize applies the language instead of FormShow.
    TKLForm::FormCreate(sender);
    Brokers = Construct<TBrokers>(this);
    brokerLink_.Session = Brokers;
    translateOnShow_ = false;
    UserRights.reset();
    // These defaults (0..14 and 22..59) hold until LoadRights replaces the whole set, which it
    // does only when the server connects.
    for (int i = 0; i <= 14; ++i) UserRights.set(i);
    for (int i = 22; i <= 59; ++i) UserRights.set(i);
    Rights = kAllFormRights;
    PassCondition.clear();
    RunMode = 0;
    // The data module comes before anything asks for it; a form without a class has none.
    if (!DataModule)
        if (const TClassInfo* cls = DataModuleClass()) DataModule = dynamic_cast<TdmRadical*>(cls->Create(this));
    // A start outside a host (a test program) is left to whoever created the form: it calls
    // Initialize with a real identity, never a built-in one.
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    for (int i = 0; i < ComponentCount(); ++i)
        if (IsPublishedProp(Components(i), "ImeName")) SetStrProp(Components(i), "ImeName", "");
    LookupMode = 0;
}

void TfrmRadical::FormDestroy(TObject*) {}

bool TfrmRadical::Initialize(const Variant& params) {
    // Brokers must already exist, which FormCreate ensures by constructing it. The form stays
    // hidden during setup.
    SetVisible(false);
    const bool hosted = IsHosted();
    // Parameters by position: 0 user, 1 company, 2 database, 3 host window handle, 4 extra host
    // data. A hosted start with fewer than five elements shows a coded message and schedules a
    // close.
    if (!hosted) {
        HostExtra = Variant::CreateArray({{0, 3}});
    } else if (params.IsArray() && params.HighBound(1) - params.LowBound(1) + 1 > 4) {
        HostExtra = params[params.LowBound(1) + 4];
    } else {
        if (Brokers) Brokers->ShowCodedMessage("E", "000038");
        // The zero-delay timer closes the form only after control returns to the event loop, so
        // the rest of Initialize still runs.
        QTimer::singleShot(0, Widget(), [this] { Close(); });
    }
    LoadClientSettings();
    const int lo = params.IsArray() ? params.LowBound(1) : 0;
    // A missing or out-of-range parameter comes back as an empty Variant, which turns into an
    // empty identity text.
    const auto param = [&params, lo](int i) {
        return params.IsArray() && lo + i <= params.HighBound(1) ? params[lo + i] : Variant();
    };
    Brokers->UserID = VarToStr(param(0));
    Brokers->CompanyID = VarToStr(param(1));
    Brokers->DatabaseName = VarToStr(param(2));
    Brokers->ProgramID = UpperCase(GetProgramID());
    if (!Brokers->HostObject.IsObject() && brokerLink_.HostObject.IsObject()) Brokers->HostObject = brokerLink_.HostObject;
    brokerLink_.UserID = Brokers->UserID;
    brokerLink_.CompanyID = Brokers->CompanyID;
    brokerLink_.ProgramID = Brokers->ProgramID;
    // The identity must be in the broker before ConnectServices. System values must be loaded
    // before LoadRights reads SYS001 and SYS002.
    Brokers->ConnectServices();
    Brokers->LoadSystemValues();

    LoadRights();
    // Conversion runs before the language packages are applied and before the caption is built;
    // ConvertFormCaption then handles the new caption separately.
    ConvertCodePageOnce();
    // The form's own font takes the converter's rule as its controls' fonts did, so that what
    // reads the form's code page (its menus) reads the converted texts right.
    if (GetConversionMode() != 0) TCodeConverter::ApplyFontRule(GetConversionMode(), *Font());
    ApplyLanguage(*this, true);
    if (DataModule) {
        ApplyLanguageToModule(*DataModule, true);
        DataModule->InstallCodePageHandlers();
    }

    SetCaption(Brokers->GetProgramName() + "[" + Brokers->GetSysValue("KLB002") + "]");
    if (KlConverter) KlConverter->ConvertFormCaption(*this);
    AfterConvert();

    // An empty fourth parameter leaves HostWindow 0, which makes RepaintHost do nothing.
    HostWindow = static_cast<std::uintptr_t>(param(3).IsEmpty() ? 0 : param(3).AsInteger());
    // ReportProgram keeps its earlier value when the broker reports only blanks.
    if (!Trim(Brokers->GetReportProgram()).empty()) ReportProgram = Brokers->GetReportProgram();
    DatabaseCopy = Brokers->DatabaseName;
    return true;
}

void TfrmRadical::LoadClientSettings() {
    const TVeltraneIniC settings;
    ProfileFolder = settings.ProfilePath;
    SettingsFile = settings.IniFile;
    CreatePictureFlag = settings.CreatePictureFlag;
}

void TfrmRadical::LoadRights() {
    // A non-numeric SYS001 gives 1, the field's own default.
    DateInputMode = StrToIntDef(Brokers->GetSysValue("SYS001"), 1);
    DateInputText = Brokers->GetSysValue("SYS002");
    // Without a data module or a server connection, the rights stay as FormCreate set them.
    if (!DataModule) return;
    DataModule->Brokers = Brokers;
    if (!DataModule->ConnectServer()) return;
    Brokers->UserGroup = Brokers->GetServerValue("USER_GROUP");
    GroupList = Brokers->GetServerValue("GROUP_LIST");
    ExtraPower = Brokers->GetServerValue("EX_POWER");
    bool empty = false;
    // An empty POWER_DATA reports coded message "000004" and yields rights 15..29.
    UserRights = ParsePowerData(Brokers->GetServerValue("POWER_DATA"), empty);
    if (empty) Brokers->ShowCodedMessage("E", "000004");
    DataModule->DateFormatType = DateInputMode;
    DataModule->DateSeparator = DateInputText;
    // Any Exception from the server call, or a non-integer answer, leaves SqlType 0.
    try {
        if (DataModule->AppServer.IsObject())
            SqlType = StrToIntDef(VarToStr(DataModule->AppServer.Call("WhatIs", {Variant("SQLTYPE")})), 0);
    } catch (const Exception&) {
        SqlType = 0;
    }
}

// Returns RunProgram's result. The value RunProgram writes into result stays local and is
// discarded.
int TfrmRadical::OpenProgram(const std::string& programCode, const std::string& parameter) {
    Variant result;
    // The host hands a program its condition only as [program, condition].
    return Brokers->RunProgram(programCode, VarArrayOf({programCode, parameter}), true, result,
                               VarArrayOf({0, 0, Variant()}));
}

std::string TfrmRadical::GetProgramNameOf(const std::string& code) { return Brokers->LookupProgramName(code); }

void TfrmRadical::FormClose(TObject*, TCloseAction&) {
    // Each of the two socket connections is closed only if it exists and is connected.
    if (!DataModule) return;
    for (TSocketConnection* c : {DataModule->MIDAS, DataModule->scLookUpData})
        if (c && c->Connected()) c->SetConnected(false);
}

void TfrmRadical::FormShow(TObject* sender) {
    // The base handler applies languages only if translateOnShow_ is true, and FormCreate cleared
    // it unless a subclass sets it again.
    TKLForm::FormShow(sender);
    if (WindowState() == wsMinimized) SetWindowState(wsNormal);
    AfterShow();
    BringToFront();
}

void TfrmRadical::FormResize(TObject*) { RepaintHost(); }

void TfrmRadical::FormPaint(TObject*) {
    // Checked at every paint, so setting CloseAtPaint closes the form at its next repaint.
    if (CloseAtPaint) Close();
}

void TfrmRadical::RepaintHost() {
    if (!HostWindow) return;
    // QWidget::find returns null for a handle that is not one of this application's widgets, so
    // such a window is skipped.
    if (QWidget* w = QWidget::find(static_cast<WId>(HostWindow))) w->update();
}

// --- keys ---

TWinControl* TfrmRadical::FocusedControl() const {
    // Climbs from the Qt focus widget to the nearest widget that maps to a TWinControl. If that
    // control belongs to another form, the search stops and ActiveControl is used.
    if (QWidget* w = QApplication::focusWidget())
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* c = dynamic_cast<TWinControl*>(FindControl(p))) {
                if (GetParentForm(c) == this) return c;
                break;
            }
    return ActiveControl();
}

void TfrmRadical::FocusUnlessInGrid(TControl* control) {
    auto* w = dynamic_cast<TWinControl*>(control);
    // Only the direct parent is checked, so a control nested deeper inside a grid still gets
    // focus.
    if (!w || (w->Parent() && IsGrid(w->Parent()))) return;
    if (w->CanFocus()) w->SetFocus();
}

void TfrmRadical::DoF2Key(Word&, TControl* control) { FocusUnlessInGrid(control); }
void TfrmRadical::DoF3Key(Word&, TControl* control) { FocusUnlessInGrid(control); }
void TfrmRadical::DoF4Key(Word&, TControl* control) { FocusUnlessInGrid(control); }
void TfrmRadical::DoF11Key(Word&, TControl* control) { FocusUnlessInGrid(control); }

void TfrmRadical::HandleUserMessage(int message, TControl* control) {
    // key is local, so whatever a hook writes into it is discarded. Messages other than the four
    // codes do nothing.
    Word key = 0;
    switch (message) {
    // F2 resets LookupMode to 0 here as in FormKeyDown, so an ordinary F2 never runs in a look-up
    // mode.
    case kMsgF2: key = VK_F2; LookupMode = 0; DoF2Key(key, control); break;
    case kMsgF3: key = VK_F3; DoF3Key(key, control); break;
    case kMsgF4: key = VK_F4; DoF4Key(key, control); break;
    case kMsgF11: key = VK_F11; DoF11Key(key, control); break;
    default: break;
    }
}

void TfrmRadical::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    TControl* control = FocusedControl();
    switch (key) {
    // Each handled function key returns at once, so Ctrl+Alt+V below is tested only for other
    // keys.
    case VK_F1: ShowHelp(); return;
    case VK_F2: LookupMode = 0; DoF2Key(key, control); return;
    case VK_F3: DoF3Key(key, control); return;
    case VK_F4: DoF4Key(key, control); return;
    case VK_F11: DoF11Key(key, control); return;
    default: break;
    }
    // The shift state must be exactly Ctrl+Alt; with Shift also held nothing happens. Setting key
    // to 0 consumes the keystroke.
    if (key == 'V' && shift == TShiftState{ssCtrl, ssAlt}) {
        // The module file's properties: where it is, how big and how old.
        const QFileInfo file(QString::fromStdString(NativePath(ModulePath())));
        ShowMessage(ModulePath() + "\r" + std::to_string(file.size()) + " bytes\r" +
                    file.lastModified().toString(Qt::ISODate).toStdString());
        key = 0;
    }
}

void TfrmRadical::FormKeyPress(TObject*, char& key) {
    if (key != '\r') return;
    TWinControl* control = FocusedControl();
    // Enter is left alone in a grid or in a control whose direct parent is a grid.
    if (!control || IsGrid(control) || (control->Parent() && IsGrid(control->Parent()))) return;
    // Enter moves on as Tab would; the control never sees it.
    key = 0;
    QWidget* current = QApplication::focusWidget();
    if (!current) return;
    // The walk stops when it wraps back to the current widget. If no candidate qualifies, Enter is
    // still swallowed because key was already zeroed.
    for (QWidget* next = current->nextInFocusChain(); next && next != current; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() &&
            next->window() == current->window()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
}

// --- help ---

std::string TfrmRadical::GetHelpTopic(const std::string& key) {
    // Example with key "8407": a focused control with HelpContext 55 gives "55", a cdsMain editor
    // on field "AB123" gives "84071123", and a grid column "XY9Z1" gives "840729Z1". Otherwise the
    // result is "84070000".
    std::string topic = key + "0000";
    // If the form's widget is not the active window, the plain topic is returned.
    if (!Widget() || !Widget()->isActiveWindow()) return topic;
    TWinControl* control = FocusedControl();
    if (!control) return topic;
    if (IsPublishedProp(control, "HelpContext") && GetOrdProp(control, "HelpContext") != 0)
        return std::to_string(GetOrdProp(control, "HelpContext"));
    const auto fieldPart = [](const std::string& name) -> std::string {
        // Needs a digit at index 2. A name of three or four characters yields a shorter part.
        return name.size() >= 3 && IsDigitChar(name[2]) ? name.substr(2, 3) : std::string();
    };
    if (auto* data = dynamic_cast<IDataControl*>(static_cast<TControl*>(control))) {
        if (TField* f = data->DataControlField())
            if (data->DataControlDataSet() && SameText(data->DataControlDataSet()->Name(), "cdsMain") &&
                !fieldPart(f->FieldName()).empty())
                return key + "1" + fieldPart(f->FieldName());
    }
    // Unlike the data-control case, the grid path neither checks the data set nor requires a
    // digit.
    for (TControl* c = control; c; c = c->Parent())
        if (auto* grid = dynamic_cast<TwwDBGrid*>(c))
            if (TField* f = grid->SelectedField(); f && f->FieldName().size() >= 5)
                return key + "2" + f->FieldName().substr(2, 3);
    return topic;
}

void TfrmRadical::ShowHelp() {
    const std::string id = GetProgramID();
    const std::string key = HelpKeyOf(id);
    // A program without a help key gets no help call. The first three characters of the ID go with
    // the topic.
    if (key.empty()) return;
    Brokers->CallHelp(VarArrayOf({id.substr(0, 3), GetHelpTopic(key)}));
}

// --- pickers and look-ups ---

void TfrmRadical::FieldPickDate(TField& field) {
    std::string date;
    if (field.DataType() == ftDate || field.DataType() == ftDateTime) {
        if (!field.IsNull()) date = FormatDateTime("yyyymmdd", field.AsDateTime());
    } else {
        date = Trim(field.AsString());
    }
    TDateTime check = 0;
    // Any value that is not eight characters forming a valid year, month and day, a null date
    // included, falls back to today.
    if (date.size() != 8 || !TryEncodeDate(StrToIntDef(date.substr(0, 4), 0), StrToIntDef(date.substr(4, 2), 0),
                                           StrToIntDef(date.substr(6, 2), 0), check))
        date = FormatDateTime("yyyymmdd", Date());
    // The flag passed to PickDate is true when DateInputMode is above 3. An empty answer leaves
    // the field untouched.
    const std::string answer = Brokers->PickDate(DateInputMode > 3, date);
    if (answer.empty()) return;
    // Date fields get the yyyymmdd answer decoded into a date; other fields get the text as is.
    if (field.DataType() == ftDate || field.DataType() == ftDateTime)
        field.SetAsDateTime(EncodeDate(StrToInt(answer.substr(0, 4)), StrToInt(answer.substr(4, 2)),
                                       StrToInt(answer.substr(6, 2))));
    else
        field.SetAsString(answer);
}

void TfrmRadical::FieldLookup(TField& field, const std::string& table, const Variant& parameters,
                              const std::string& kind, const std::string& targetFields) {
    try {
        std::string current = field.AsString();
        // If the focused editor is bound to this very field, its unposted text is used instead of
        // the stored value.
        if (auto* edit = FocusedControl()) {
            auto* data = dynamic_cast<IDataControl*>(static_cast<TControl*>(edit));
            if (data && data->DataControlField() == &field) current = edit->Text();
        }
        // Commas are dropped for numeric fields, so "1,250" is looked up as "1250".
        if (IsNumberField(field)) current = StringReplaceAll(current, ",", "");
        Variant rows;
        Brokers->OpenLookup(table, kind, parameters, false, current, Handle(), true, "", "", "", rows);
        if (!rows.IsArray()) return;
        std::vector<TField*> targets;
        // Target names are trimmed and unknown ones skipped; the remaining fields map in order to
        // the row's columns.
        for (const std::string& name : SplitString(targetFields.empty() ? field.FieldName() : targetFields, ','))
            if (TField* f = field.DataSet()->FindField(Trim(name))) targets.push_back(f);
        TDataSet& ds = *field.DataSet();
        for (int r = rows.LowBound(1); r <= rows.HighBound(1); ++r) {
            // Each row after the first posts the previous record and appends a new one. With three
            // rows, the current record and two appended ones are filled; the final step then posts
            // the third and appends a fourth, empty record.
            if (r > rows.LowBound(1)) {
                ds.Post();
                ds.Append();
            }
            const Variant row = rows[r];
            if (!row.IsArray()) continue;
            // A short row fills only as many targets as it has columns.
            for (std::size_t i = 0; i < targets.size() && row.LowBound(1) + static_cast<int>(i) <= row.HighBound(1); ++i)
                targets[i]->SetAsString(VarToStr(row[row.LowBound(1) + static_cast<int>(i)]));
        }
        if (rows.HighBound(1) > rows.LowBound(1)) {
            ds.Post();
            ds.Append();
        }
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        WriteAlertLog("Class RadicalCF-461", e.what());
        throw;
    }
}

void TfrmRadical::FieldPickPhrase(TField& field) {
    std::string text = field.AsString();
    // PickPhrase edits text in place, and an empty result leaves the field as it was.
    Brokers->PickPhrase(text);
    if (!text.empty()) field.SetAsString(text);
}

void TfrmRadical::RebindDataSource(TComponent* component) {
    if (!component || !IsPublishedProp(component, "DataSource")) return;
    TObject* source = GetObjectProp(component, "DataSource");
    // Clearing and then restoring the same source forces the component to rebind. Components
    // without the property are ignored.
    SetObjectProp(component, "DataSource", nullptr);
    SetObjectProp(component, "DataSource", source);
}

Variant TfrmRadical::GetBaseClassParam(TControl* control) {
    // LookupRequest is cleared first, so a hook that sets nothing yields an empty request. The
    // mode returns to 0 whether DoF2Key returns or throws.
    LookupMode = 1;
    LookupRequest = Variant();
    Word key = VK_F2;
    try {
        DoF2Key(key, control);
    } catch (...) {
        LookupMode = 0;
        throw;
    }
    LookupMode = 0;
    // Elements, in order: the request, the date mode and text, whether right 32 or 34 is held,
    // whether 33 or 35 is held, the caption and the UI code page.
    return VarArrayOf({LookupRequest, DateInputMode, DateInputText, HasRight(32) || HasRight(34),
                       HasRight(33) || HasRight(35), Caption(), GetUICodePage()});
}

void TfrmRadical::SetReturn(TControl* control, const Variant& result) {
    // In mode 2 the F2 hook can read the answer through LookupReturnValue. The mode is reset as in
    // GetBaseClassParam.
    LookupMode = 2;
    LookupReturn = result;
    Word key = VK_F2;
    try {
        DoF2Key(key, control);
    } catch (...) {
        LookupMode = 0;
        throw;
    }
    LookupMode = 0;
}

// --- the converter and messages for the data modules and the broker ---

std::string TfrmRadical::ToDisplayText(const std::string& text) const { return VarToStr(ToDisplay(Variant(text))); }
// Without a converter, each direction returns the value unchanged.
Variant TfrmRadical::ToDisplay(const Variant& v) const { return KlConverter ? KlConverter->ToDisplay(v) : v; }
Variant TfrmRadical::FromDisplay(const Variant& v) const { return KlConverter ? KlConverter->FromDisplay(v) : v; }
Variant TfrmRadical::FromDatabase(const Variant& v) const { return KlConverter ? KlConverter->FromDatabase(v) : v; }
Variant TfrmRadical::ToDatabase(const Variant& v) const { return KlConverter ? KlConverter->ToDatabase(v) : v; }

void TfrmRadical::ShowErrorBox(const std::string& text) {
    MessageDialogRequest r;
    r.text = text;
    r.type = mtError;
    r.buttons = Buttons({mbOK});
    // The error box takes the form's caption, while ShowMessageBox takes its caption from the
    // caller.
    r.caption = Caption();
    ModalService().MessageDialog(r);
}

void TfrmRadical::ShowMessageBox(const std::string& text, const std::string& caption, TFormMessageIcon icon) {
    MessageDialogRequest r;
    r.text = text;
    r.caption = caption;
    // Any icon other than error, warning or question becomes an information box.
    r.type = icon == fmiError ? mtError : icon == fmiWarning ? mtWarning : icon == fmiQuestion ? mtConfirmation
                                                                                                : mtInformation;
    r.buttons = Buttons({mbOK});
    ModalService().MessageDialog(r);
}

}  // namespace tv
