#pragma once
// What the controller relies on from the program's root document form and its broker. The
// root document form class implements TDocumentForm beside its form base; its broker
// implements TBrokerLink. The controller only ever uses the items below.
//
//   class TfrmRadical : public TKLForm, public TDocumentForm { ... };

#include <cstdint>
#include <string>

#include "platform/variant/Variant.h"

namespace tv {

class TForm;

// The nine rights of a form, as bits of TDocumentForm::Rights.
enum TFormRight : std::uint16_t {
    frAdd = 1,
    frEdit = 2,
    frQuery = 4,
    frDelete = 8,
    frPrint = 16,
    frConfirm = 32,
    frCancelConfirm = 64,
    frInvalidate = 128,
    frNinth = 256,
};
inline constexpr std::uint16_t kAllFormRights = 0x1FF;

// The broker's part of the contract: who runs which program, and the host's object.
class TBrokerLink {
public:
    virtual ~TBrokerLink() = default;
    Variant HostObject;  // written by the controller before the form is initialised
    std::string UserID;
    std::string CompanyID;
    std::string ProgramID;
    virtual std::string GetProgramName() = 0;
};

class TDocumentForm {
public:
    virtual ~TDocumentForm() = default;

    virtual TForm& AsForm() = 0;
    virtual TBrokerLink& Broker() = 0;
    // Takes user, company and database from the host's parameter array; true when ready.
    virtual bool Initialize(const Variant& params) = 0;
    // Enables the commands that Rights allows.
    virtual void UpdateCommandState() = 0;

    const std::string& ModulePath() const noexcept { return modulePath_; }
    // Written once after construction with the library's full path; forms derive the
    // program identifier from it.
    virtual void SetModulePath(const std::string& path) { modulePath_ = path; }

    std::string HostTitle;
    std::uint16_t Rights = kAllFormRights;
    std::uint8_t RunMode = 0;
    Variant RunModeParam;
    std::string PassCondition;
    Variant PassValue;
    std::int32_t ReturnCode = 0;
    Variant ReturnValue;

private:
    std::string modulePath_;
};

}  // namespace tv
