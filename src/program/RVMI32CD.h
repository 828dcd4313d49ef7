#pragma once
// TdmRVMI32: the data module of the running-volume documents. A header (EQTTK: document type,
// number, date, approval and e-sign state) carries one line per piece of equipment (EQTTL:
// previous and current cut-off, the period's running volume, the cumulative volume before and
// after). Its resource defines every field; its handlers check what the user enters against the
// server and propose the period's running volume from the equipment's daily rate:
//
//   auto* dm = Construct<TdmRVMI32>(form);      // form implements IFormLink
//   dm->Brokers = broker;
//   dm->ConnectServer();
//   dm->cdsMain->Append();                      // date today, not approved, EntryChecks on
//   dm->cdsMain->FieldByName("TK001").SetAsString("R501");   // numbered by the form
//   dm->cdsBody1->Append();                     // cut-off now
//   dm->cdsBody1->FieldByName("TL004").SetAsString("EQ-001"); // TL008 proposed
//
// Refusals are coded messages through the broker followed by a silent abort.

#include <functional>
#include <string>
#include <vector>

#include "data/DoubleCD.h"
#include "platform/text/DateTime.h"

namespace tv {

class TdmRVMI32 : public TdmDouble {
public:
    explicit TdmRVMI32(TComponent* owner);
    ~TdmRVMI32() override;
    static const TClassInfo& StaticClass();
    const TClassInfo& ClassType() const override { return StaticClass(); }

    // A typed running volume must be positive; off while the module proposes one itself.
    bool EntryChecks = false;
    // The local clock of the cut-off defaults and typed times (tests fix it).
    std::function<TDateTime()> Clock;

    // The combo items of the approval code (TK004, TL014) and of the e-sign status (TK008):
    // "code:text<tab>code", texts in GB.
    static const std::vector<std::string>& ApprovalCodeItems();
    static const std::vector<std::string>& SignStatusItems();

    void SetNewRecordDefaults() override;
    void SetBodyDefaults() override;

    // --- header handlers ---
    void cdsMainTK001Validate(TField& sender);
    void cdsMainTK002Validate(TField& sender);
    void cdsMainTK003Validate(TField& sender);
    void cdsMainTK010Validate(TField& sender);

    // --- time of day of a cut-off ("HHMMSSZZZ"); not the root module's date-time handler ---
    void DateTimeFieldGetText(TField& sender, std::string& text, bool displayText);
    void DateTimeSetText(TField& sender, const std::string& text);
    void DateTimeFieldValidate(TField& sender);
    // target := date text + time text when both are present.
    void PostDateTimeField(TField& date, TField& time, TField& target);

    // --- body handlers ---
    void cdsBody1TL004Validate(TField& sender);
    void cdsBody1TL006C1Validate(TField& sender);
    void cdsBody1TL006C2Validate(TField& sender);
    void cdsBody1TL007C1Validate(TField& sender);
    void cdsBody1TL007C2Validate(TField& sender);
    void cdsBody1TL008Validate(TField& sender);
    void cdsBody1TL009Validate(TField& sender);
    void cdsBody1TL012Validate(TField& sender);
    void cdsBody1TL021Validate(TField& sender);
    void cdsBody1TL022Validate(TField& sender);
    void cdsBody1TL023Validate(TField& sender);
    void cdsBody1TL027Validate(TField& sender);
    // Meter change of the line (TL028: "" none, "1" rollover, "2" replacement) and the
    // replacement's old final and new start readings: the line's end reading follows.
    void cdsBody1TL028Validate(TField& sender);
    void cdsBody1TL029Validate(TField& sender);
    void cdsBody1TL030Validate(TField& sender);
    void cdsBody1BeforePost(TDataSet& dataSet);

    // Proposes the current line's running volume. equipment: the counted "EQTMJ" answer;
    // ruleKey: the field being validated, whose text keys the day-count rule.
    void ComputeRunningVolume(const Variant& equipment, const std::string& baseDate, TField& ruleKey);

    void AfterConstruction() override;

    // The approved documents of `equipment` read after `date` ("YYYYMMDD"), other than this
    // document, as "type-number" texts: what a reading dated `date` would slip in under.
    std::vector<std::string> LaterApprovedDocuments(const std::string& equipment, const std::string& date);

protected:
    std::string LocalDate() const;   // "yyyymmdd"
    std::string LocalTime() const;   // "hhnnsszzz"
    // A program text (GB) through the form's code converter.
    std::string DisplayText(const char* text) const;
    // The department mismatch text: the first line of the form's hidden memo "mo1".
    std::string DepartmentMismatchText() const;
    // Coded message, the focus to `focus` when given, then the silent abort.
    [[noreturn]] void Refuse(const std::string& code, const std::vector<FormatArg>& args, TField* focus = nullptr);

private:
    TField& Head(const char* name) const;
    TField& Line(const char* name) const;
    // Person code: the name field follows, an unknown code stands only when the user confirms.
    void ValidatePerson(TField& sender, const char* nameField);
    // TL010 of a line with a meter change; false when the change does not fit its readings.
    bool UpdateMeterEnd();
    // The warning for a back-dated reading of `equipment` (nothing when it is not one); aborts
    // unless the user confirms it.
    void WarnBackDated(const std::string& equipment);
};

}  // namespace tv
