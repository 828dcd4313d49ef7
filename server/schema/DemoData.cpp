/*
 * Fills an installation with a demo company. LoadDemoData creates the system tables and writes the
 * program catalogue, the company, its system values and the users into the system scope. It then
 * opens the company database and, in one transaction, writes masters, a calendar, preceding
 * documents, running-volume documents and program settings. Every row goes through
 * Installation::Put, which replaces a row having the same key values, and masters are written
 * before the documents that name them. AddMissingDemoPrograms reuses the catalogue helper to add
 * only absent programs, and AddDemoMeterHistory bulk-inserts a generated series of approved
 * readings for one piece of equipment and then rewrites its master.
 */
#include "DemoData.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Schema.h"

namespace tv {

namespace {

using Row = std::vector<std::pair<std::string, Variant>>;

// Twenty asterisks, passed as the program of each demo user's power record in SystemRows; each
// user gets that one record only.
const std::string kAll(20, '*');

// Writes the master rows the demo documents name: currencies, departments, employees, document
// types, equipment categories and equipment, items with bar codes and texts, and one row each for
// three further code tables.
void Masters(Installation& in) {
    // Each currency's two numbers fill two column pairs, p into MF003 and MF005 and m into MF004
    // and MF006; JPY has 2 and 0 where the others have 4 and 2.
    for (auto [code, name, p, m] : std::vector<std::tuple<const char*, const char*, int, int>>{
             {"RMB", "人民币", 4, 2}, {"USD", "美元", 4, 2}, {"JPY", "日元", 2, 0}})
        in.Put("CMSMF", {{"MF001", code}, {"MF002", name}, {"MF003", p}, {"MF004", m}, {"MF005", p}, {"MF006", m}});

    for (auto [code, name, en] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"D01", "生产部", "Production"}, {"D02", "设备部", "Equipment"}, {"D03", "采购部", "Purchasing"}})
        in.Put("CMSME", {{"ME001", code}, {"ME002", name}, {"ME003", en}});

    // E004 is the only employee with a date in MV006; the others get an empty string, and every
    // employee gets the same MV005 date.
    for (auto [code, name, en, dept, left] : std::vector<std::tuple<const char*, const char*, const char*, const char*, const char*>>{
             {"E001", "张伟", "Zhang Wei", "D02", ""},
             {"E002", "李娜", "Li Na", "D01", ""},
             {"E003", "王强", "Wang Qiang", "D03", ""},
             {"E004", "赵敏", "Zhao Min", "D02", "20231231"}})
        in.Put("CMSMV", {{"MV001", code}, {"MV002", name}, {"MV003", en}, {"MV004", dept}, {"MV005", "20200101"}, {"MV006", left}});

    // Document types: running volume (family M5) and the three preceding kinds (58, 59, 34).
    struct DocType {
        const char *code, *name, *family, *numbering, *en, *autoApprove, *print;
    };
    // The four M5 types differ only in MQ004 and MQ012, with R504 alone 'Y' in MQ012; MQ011
    // repeats each type's own code, and MQ005 and MQ009 are the same for all seven types.
    for (const DocType& d : std::vector<DocType>{
             {"R501", "设备运行量单", "M5", "1", "Running volume", "N", "N"},
             {"R502", "手工编号运行量单", "M5", "4", "Running vol (manual)", "N", "N"},
             {"R503", "签核运行量单", "M5", "2", "Running vol (e-sign)", "N", "N"},
             {"R504", "自动审核运行量单", "M5", "3", "Running vol (auto)", "Y", "N"},
             {"5801", "生产入库单", "58", "1", "Production receipt", "N", "N"},
             {"5901", "托外进货单", "59", "1", "Subcontract receipt", "N", "N"},
             {"3401", "进货单", "34", "1", "Purchase receipt", "N", "N"}})
        in.Put("CMSMQ", {{"MQ001", d.code}, {"MQ002", d.name}, {"MQ003", d.family}, {"MQ004", d.numbering},
                         {"MQ005", "3"}, {"MQ006", d.en}, {"MQ009", "Y"}, {"MQ011", d.code},
                         {"MQ012", d.autoApprove}, {"MQ013", d.print}});

    in.Put("EQTMA", {{"MA001", "1"}, {"MA002", "Y"}, {"MA003", "1"}, {"MA004", "HR"}});
    // C03 alone is written with MC024 'Y'; all three categories share MC004 90.
    for (auto [code, name, en, none] : std::vector<std::tuple<const char*, const char*, const char*, const char*>>{
             {"C01", "机床", "Machine tools", "N"}, {"C02", "车辆", "Vehicles", "N"}, {"C03", "工具", "Hand tools", "Y"}})
        in.Put("EQTMC", {{"MC001", code}, {"MC002", name}, {"MC003", en}, {"MC004", 90}, {"MC024", none}});

    struct Equipment {
        const char *code, *name, *spec, *category, *dept;
        double rate;
        const char* unit;
        double cumulative;
        const char* lastCutOff;
    };
    // EQ-002 and EQ-003 have no last cut-off, EQ-004 has no unit, EQ-005 has rate 0, and EQ-006's
    // name holds both quote characters. EQ-001's cumulative 1200 and cut-off match the closing
    // values of its approved reading in RunningVolumeDocuments, and EQ-004's 800 and cut-off match
    // the opening values of its unapproved one.
    for (const Equipment& e : std::vector<Equipment>{
             {"EQ-001", "数控车床", "CK6140", "C01", "D01", 8, "HR", 1200, "20240110080000000"},
             {"EQ-002", "叉车", "3T", "C02", "D02", 50, "KM", 3400, ""},
             {"EQ-003", "电钻", "500W", "C03", "D02", 2, "HR", 0, ""},
             {"EQ-004", "空压机", "7.5KW", "C01", "D01", 12, "", 800, "20240105080000000"},
             {"EQ-005", "备用铣床", "X6132", "C01", "D01", 0, "HR", 500, "20240101080000000"},
             {"EQ-006", "\"老\"车床 O'Neil", "C620", "C01", "D01", 6, "HR", 90, "20240110080000000"}})
        in.Put("EQTMJ", {{"MJ001", "P1"}, {"MJ002", e.code}, {"MJ003", e.name}, {"MJ004", e.spec}, {"MJ005", e.category},
                         {"MJ006", e.dept}, {"MJ007", "E001"}, {"MJ008", "20200315"}, {"MJ009", "1"},
                         {"MJ010", "一车间"}, {"MJ011", "沈阳机床"}, {"MJ012", e.spec}, {"MJ013", std::string("SN-") + e.code},
                         {"MJ020", e.rate}, {"MJ021", e.unit}, {"MJ022", e.cumulative}, {"MJ023", e.lastCutOff}});

    for (auto [code, name, spec, unit, doc] : std::vector<std::tuple<const char*, const char*, const char*, const char*, const char*>>{
             {"A-100", "轴承", "6204-2RS", "PCS", "docs/A-100.pdf"},
             {"A-200", "齿轮", "M2 Z40", "PCS", ""},
             {"B-300", "润滑油", "46# 18L", "L", ""}})
        in.Put("INVMB", {{"MB001", code}, {"MB002", name}, {"MB003", spec}, {"MB004", unit}, {"MB005", doc},
                         {"MB006", *doc ? "A1" : ""}});
    // Bar codes for two of the three items; A-200 has none.
    in.Put("INVMH", {{"MH001", "6901234567892"}, {"MH002", "A-100"}});
    in.Put("INVMH", {{"MH001", "6901234567809"}, {"MH002", "B-300"}});
    // Four texts in two kinds (MT003), two of each; A1 is also the MB006 value given to A-100
    // above.
    for (auto [code, text, kind] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"RED", "红色", "颜色"}, {"BLUE", "蓝色", "颜色"}, {"A1", "一等品", "等级"}, {"B2", "二等品", "等级"}})
        in.Put("INVMT", {{"MT001", code}, {"MT002", text}, {"MT003", kind}});

    in.Put("COPMA", {{"MA001", "C001"}, {"MA002", "华东机械"}, {"MA003", "华东机械有限公司"}});
    in.Put("PURMA", {{"MA001", "V001"}, {"MA002", "恒通五金"}, {"MA003", "恒通五金贸易有限公司"}});
    in.Put("ACTMA", {{"MA001", "5101"}, {"MA002", "制造费用"}, {"MA003", "Manufacturing overhead"}});
}

// A calendar with every day of 2024 and 2025; weekends and two holidays are non-working.
void Calendar(Installation& in) {
    using namespace std::chrono;
    // Runs over 731 days, 366 in the leap year 2024 and 365 in 2025, writing one CMSMP row each; d
    // counts days, so d += days{1} crosses month and year ends without hand-written date
    // arithmetic.
    for (sys_days d = sys_days{2024y / January / 1}; d <= sys_days{2025y / December / 31}; d += days{1}) {
        const year_month_day ymd{d};
        const weekday wd{d};
        char date[16];
        // Formats the date as zero-padded YYYYMMDD, e.g. 5 January 2024 becomes "20240105"; 16
        // bytes leave room for the eight digits and the terminator.
        std::snprintf(date, sizeof date, "%04d%02u%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        std::string remark;
        // Only 1 January and 1 May of each year are holidays; a holiday on a weekday is still
        // non-working, and its remark is chosen by its month.
        const bool holiday = (ymd.month() == January && ymd.day() == day{1}) ||
                             (ymd.month() == May && ymd.day() == day{1});
        if (holiday) remark = ymd.month() == January ? "元旦" : "劳动节";
        const bool working = !holiday && wd != Saturday && wd != Sunday;
        in.Put("CMSMP", {{"MP001", "1"}, {"MP002", std::string(date)}, {"MP003", working ? "Y" : "N"}, {"MP004", remark}});
    }
}

void PrecedingDocuments(Installation& in) {
    in.Put("MOCTF", {{"TF001", "5801"}, {"TF002", "20240105001"}, {"TF003", "20240105"}, {"TF006", "Y"}, {"TF016", "D01"}});
    in.Put("MOCTG", {{"TG001", "5801"}, {"TG002", "20240105001"}, {"TG003", "0001"}, {"TG004", "A-100"},
                     {"TG005", "轴承"}, {"TG006", "6204-2RS"}, {"TG007", 100}});
    in.Put("MOCTG", {{"TG001", "5801"}, {"TG002", "20240105001"}, {"TG003", "0002"}, {"TG004", "A-200"},
                     {"TG005", "齿轮"}, {"TG006", "M2 Z40"}, {"TG007", 20}});
    in.Put("MOCTH", {{"TH001", "5901"}, {"TH002", "20240108001"}, {"TH003", "20240108"}, {"TH023", "Y"}, {"TH038", "D02"}});
    in.Put("MOCTI", {{"TI001", "5901"}, {"TI002", "20240108001"}, {"TI003", "0001"}, {"TI004", "A-200"},
                     {"TI005", "齿轮"}, {"TI006", "M2 Z40"}, {"TI007", 50}});
    in.Put("PURTG", {{"TG001", "3401"}, {"TG002", "20240109001"}, {"TG003", "20240109"}, {"TG013", "Y"}, {"TG049", "D03"}});
    in.Put("PURTH", {{"TH001", "3401"}, {"TH002", "20240109001"}, {"TH003", "0001"}, {"TH004", "B-300"},
                     {"TH005", "润滑油"}, {"TH006", "46# 18L"}, {"TH007", 4}});
}

// Writes the two R501 readings and the rows that refer to them, after the masters and preceding
// documents they name.
void RunningVolumeDocuments(Installation& in) {
    // Fills the EQTTK columns every document shares; TK005 gets "admin" only when the approval
    // flag starts with 'Y', so the unapproved second header has none.
    auto header = [&](const char* type, const char* no, const char* date, const char* approval, const char* sign) {
        in.Put("EQTTK", {{"TK001", type}, {"TK002", no}, {"TK003", date}, {"TK004", approval},
                         {"TK005", *approval == 'Y' ? "admin" : ""}, {"TK006", 0}, {"TK007", 0}, {"TK008", sign},
                         {"TK010", "E001"}, {"TK011", date}, {"COMPANY", kDemoCompany}, {"CREATOR", "admin"},
                         {"USR_GROUP", "ADMIN"}, {"CREATE_DATE", date}, {"FLAG", 1}});
    };
    header("R501", "20240110001", "20240110", "Y", "N");
    // The approved reading of EQ-001: 1136 before plus 64 volume gives 1200 after, and its cut-off
    // 20240110080000000 is the one stored in the equipment master.
    in.Put("EQTTL", {{"TL001", "R501"}, {"TL002", "20240110001"}, {"TL003", "0001"}, {"TL004", "EQ-001"},
                     {"TL005", "数控车床"}, {"TL006", "20240102080000000"}, {"TL007", "20240110080000000"},
                     {"TL008", 64}, {"TL009", 1136}, {"TL010", 1200}, {"TL011", "HR"}, {"TL012", "E001"},
                     {"TL014", "Y"}, {"TL027", "D01"}, {"COMPANY", kDemoCompany}, {"CREATOR", "admin"}, {"FLAG", 1}});
    // An unapproved reading of EQ-004: picking EQ-004 on another document is refused.
    header("R501", "20240112001", "20240112", "N", "N");
    // Same arithmetic, 800 + 60 = 860, while the master of EQ-004 still holds the opening values
    // 800 and 20240105080000000; TL021 to TL026 copy the first line of production receipt
    // 5801/20240105001.
    in.Put("EQTTL", {{"TL001", "R501"}, {"TL002", "20240112001"}, {"TL003", "0001"}, {"TL004", "EQ-004"},
                     {"TL005", "空压机"}, {"TL006", "20240105080000000"}, {"TL007", "20240112080000000"},
                     {"TL008", 60}, {"TL009", 800}, {"TL010", 860}, {"TL011", "HR"}, {"TL012", "E002"},
                     {"TL014", "N"}, {"TL021", "5801"}, {"TL022", "20240105001"}, {"TL023", "0001"},
                     {"TL024", "A-100"}, {"TL025", "轴承"}, {"TL026", "6204-2RS"}, {"TL027", "D01"},
                     {"COMPANY", kDemoCompany}, {"CREATOR", "clerk"}, {"FLAG", 1}});
    // An approved maintenance of EQ-001 after the approval above: that approval cannot be cancelled.
    in.Put("EQTTE", {{"TE001", "W101"}, {"TE002", "20240111001"}, {"TE003", "20240111"}, {"TE004", "EQ-001"},
                     {"TE005", "1"}, {"TE006", "Y"}, {"TE007", "更换轴承"}});
    // KeyValues joins the type and number of the approved reading with "||", tying the photo to
    // R501/20240110001 under program RVMI32.
    in.Put("ATTACH", {{"Parent", "RVMI32"}, {"CompanyID", kDemoCompany}, {"KeyValues", "R501||20240110001"},
                      {"FileName", "reading-20240110.jpg"}, {"DocName", "读数照片"}, {"DocType", "JPG"},
                      {"Description", "仪表读数"}, {"Status", "1"}});
}

// Most rows name program RVMI32 in their first column; the two WARRANT rows name EQTR11, the
// report code DemoPrograms gives RVMI32.
void ProgramSettings(Installation& in) {
    // E-sign: R503 needs it for approval, cancelling approval and voiding.
    in.Put("ADMMQ", {{"MQ001", "RVMI32"}, {"MQ002", "R503"}, {"MQ003", "Y"}, {"MQ004", "N"}, {"MQ005", "EF-RVMI32"},
                     {"MQ006", "Y"}, {"MQ007", "Y"}, {"MQ008", "N"}});
    // order numbers the five signed fields 0001 to 0005 in list order through %04d; 12 bytes fit
    // any int.
    int order = 1;
    for (auto [field, table, id] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"TK001", "EQTTK", "F_DOCTYPE"}, {"TK002", "EQTTK", "F_DOCNO"}, {"TK003", "EQTTK", "F_DATE"},
             {"TL004", "EQTTL", "F_EQUIPMENT"}, {"TL008", "EQTTL", "F_VOLUME"}}) {
        char seq[12];
        std::snprintf(seq, sizeof seq, "%04d", order++);
        in.Put("ADMMS", {{"MS001", "RVMI32"}, {"MS002", "R503"}, {"MS003", std::string(seq)}, {"MS004", field},
                         {"MS005", table}, {"MS006", id}});
    }
    in.Put("EFSMC", {{"MC001", "RVMI32"}, {"MC002", "R503"}, {"MC003", "EF-RVMI32"}, {"MC006", "Y"}, {"MC007", "Y"},
                     {"MC008", "Y"}, {"MC009", "N"}});
    // ME003 to ME007 hold one response for R503 document 20240201001; the form id inside ME007 is
    // the same EF-RVMI32 written in ADMMQ and EFSMC.
    in.Put("EFSME", {{"ME001", "RVMI32"}, {"ME002", "R503"}, {"ME003", "20240201001"}, {"ME004", ""}, {"ME005", ""},
                     {"ME006", ""},
                     {"ME007", "<Response><ResponseContent><ContentText><Form><TargetFormID>EF-RVMI32</TargetFormID>"
                               "<TargetSheetNo>S0001</TargetSheetNo></Form></ContentText></ResponseContent></Response>"}});
    // Links: the equipment opens the equipment master, the preceding document its program.
    in.Put("ADMMR", {{"MR001", "RVMI32"}, {"MR002", "0001"}, {"MR004", "TL004"}, {"MR005", "TL004"}, {"MR006", "EQTI01"},
                     {"MR007", "MJ002"}, {"MR008", "MJ002"}, {"MR011", "0001"}});
    // The second link uses TL021 and TL022, the preceding type and number on a line, against TF001
    // and TF002 of MOCI05, with MR010 set to type 5801.
    in.Put("ADMMR", {{"MR001", "RVMI32"}, {"MR002", "0002"}, {"MR003", "TL021"}, {"MR004", "TL021"}, {"MR005", "TL022"},
                     {"MR006", "MOCI05"}, {"MR007", "TF001"}, {"MR008", "TF002"}, {"MR009", "-"}, {"MR010", "5801"},
                     {"MR011", "0002"}});
    // User-defined fields: captions, and one rule that fills a line's UDF01 from its equipment.
    in.Put("ADMMD", {{"MD001", "EQTTK"}, {"MD002", "UDF01"}, {"MD003", "车间"}, {"MD004", "Workshop"}, {"MD005", "C"}, {"MD006", "Y"}});
    in.Put("ADMMD", {{"MD001", "EQTTK"}, {"MD002", "UDF51"}, {"MD003", "环境温度"}, {"MD004", "Temperature"}, {"MD005", "N"}, {"MD006", "Y"}});
    in.Put("ADMMD", {{"MD001", "EQTTL"}, {"MD002", "UDF01"}, {"MD003", "设备位置"}, {"MD004", "Location"}, {"MD005", "C"}, {"MD006", "Y"}});
    // Rule R01 has two lines. 0001 fills EQTTL.UDF01 with a query whose ? takes the field listed
    // in TL012, the line's TL004. 0002 fills EQTTK.UDF01 with a query that has no parameter, so
    // its TL012 is empty.
    in.Put("ADMTK", {{"TK001", "R01"}, {"TK002", "运行量自定义规则"}, {"TK003", "Y"}});
    in.Put("ADMTL", {{"TL001", "R01"}, {"TL002", "0001"}, {"TL003", "RVMI32"}, {"TL004", "EQTTL"}, {"TL005", "Z01D"},
                     {"TL006", "UDF01"}, {"TL010", "Y"}, {"TL011", "0001"}, {"TL012", "EQTTL.TL004,"},
                     {"TL013", "SELECT MJ010 FROM $$EQTMJ WHERE MJ002 = ?"}});
    in.Put("ADMTL", {{"TL001", "R01"}, {"TL002", "0002"}, {"TL003", "RVMI32"}, {"TL004", "EQTTK"}, {"TL005", "Z01"},
                     {"TL006", "UDF01"}, {"TL010", "Y"}, {"TL011", "0002"}, {"TL012", ""},
                     {"TL013", "SELECT ME002 FROM $$CMSME WHERE ME001 = 'D01'"}});
    // Three NUMFD rows for the volume and the two meter readings of a line: TL008 gets 10 and 2,
    // while TL009 and TL010 get 12 and 2.
    in.Put("NUMFD", {{"FD001", "EQTTL"}, {"FD002", "TL008"}, {"FD003", 10}, {"FD004", 2}});
    in.Put("NUMFD", {{"FD001", "EQTTL"}, {"FD002", "TL009"}, {"FD003", 12}, {"FD004", 2}});
    in.Put("NUMFD", {{"FD001", "EQTTL"}, {"FD002", "TL010"}, {"FD003", 12}, {"FD004", 2}});
    in.Put("F2LINK", {{"LK001", "1"}, {"LK002", "EQ"}, {"LK003", "MJ"}, {"LK004", "EQTMJ"}, {"LK005", "01"}, {"LK006", "设备"}});
    in.Put("F2LINK", {{"LK001", "1"}, {"LK002", "CMS"}, {"LK003", "ME"}, {"LK004", "CMSME"}, {"LK005", "01"}, {"LK006", "部门"}});
    in.Put("WARRANT", {{"NT001", "EQTR11"}, {"NT002", "标准格式"}, {"NT003", ""}});
    in.Put("WARRANT", {{"NT001", "EQTR11"}, {"NT002", "简易格式"}, {"NT003", ""}});
    // The XML is assembled from string literals; the '>' inside the TL008 condition is written as
    // &gt; so the attribute stays well-formed.
    in.Put("ADMNH", {{"NH001", "RVMI32"}, {"NH002", ""},
                     {"NH003", "<colormanager><head><component name=\"gdHead\" enable=\"Y\">"
                               "<condition value=\"TK004='N'\" colorx=\"255\" bkcolor=\"16777215\" msg=\"未审核\"/>"
                               "</component></head><body><component name=\"TL008\" enable=\"Y\">"
                               "<condition value=\"TL008&gt;100\" colorx=\"16711680\" bkcolor=\"65535\" msg=\"运行量偏高\"/>"
                               "</component></body></colormanager>"}});
    in.Put("ADMTJ", {{"TJ001", "RVMI32"}, {"TJ002", "F01"}, {"TJ003", "TK009"}, {"TJ004", "0001"}, {"TJ005", "TK009"}});
    in.Put("DOCUS", {{"NCONDITION", "本月单据"}, {"CREATOR", "admin"}, {"PROGRAMME", "RVMI32"},
                     {"VCONDITION", "40\a单据日期\r\n>=\r\n20240101\r\nAND\b"}, {"ActivePage", 0},
                     {"CREATE_DATE", "20240115"}});
}

// The programs of the demo catalogue; with `onlyMissing` the rows already there are kept as
// they are (an installation made by an older release gains the programs added since).
int DemoPrograms(Installation& in, Storage& storage, bool onlyMissing) {
    struct Program {
        const char *code, *name, *report, *en, *text5, *text6, *flow;
    };
    // Counts only rows actually written, so with onlyMissing it is the number of programs that
    // were absent.
    int added = 0;
    for (const Program& p : std::vector<Program>{
             {"RVMI32", "设备运行量录入", "EQTR11", "Equipment Running Volume Entry", "EF", "EF", ""},
             {"EQTI01", "设备信息维护", "", "Equipment Master", "", "", ""},
             {"MOCI05", "生产入库单", "", "Production Receipts", "", "", ""},
             {"TMCI05", "消息中心", "", "Message Centre", "", "", ""},
             {"EQTR12", "设备仪表历史", "", "Equipment Meter History", "", "", ""}}) {
        // With onlyMissing, a program already in ADMMB is left untouched; without it, Put replaces
        // any row with the same key, so all five are rewritten.
        if (onlyMissing && !storage.Query("SELECT 1 FROM ADMMB WHERE MB001 = ?", {p.code}).empty()) continue;
        // MB013 is the code with 'C' appended, e.g. RVMI32C; RVMI32 alone has a report code and
        // the EF texts.
        in.Put("ADMMB", {{"MB001", p.code}, {"MB002", p.name}, {"MB003", p.report}, {"MB004", ""}, {"MB005", ""},
                         {"MB006", ""}, {"MB007", p.text5}, {"MB008", p.text6}, {"MB009", "N"}, {"MB010", p.flow},
                         {"MB011", p.en}, {"MB012", ""}, {"MB013", std::string(p.code) + "C"}});
        ++added;
    }
    return added;
}

// Writes the system-scope rows: catalogue, company, system values, users and admin's saved
// settings. AddCompany leaves the new company database open.
void SystemRows(Installation& in, Storage& storage) {
    // The count is ignored; with onlyMissing false every program is written.
    DemoPrograms(in, storage, false);

    CompanyInfo demo{kDemoCompany, "泰沃示范公司", kDemoDatabase, "Tarvo Demo Co.", "936", "1", "/"};
    // Validates the id, database name and date style, creates and opens the company database with
    // its tables, and writes the defaults; a failed check throws before anything is written.
    in.AddCompany(demo);
    // Written after AddCompany so that Put's delete and insert on the same key values keeps this
    // row, which also carries MB008 to MB011.
    in.Put("KLBMB", {{"MB001", kDemoCompany}, {"MB002", demo.name}, {"MB003", kDemoDatabase}, {"MB004", demo.englishName},
                     {"MB005", "936"}, {"MB008", "local:efservice"}, {"MB009", "GetApproveOpinion"},
                     {"MB010", "TarvoEF"}, {"MB011", "127.0.0.1"}});
    // Both override defaults AddCompany wrote: SYS060 "N" becomes "Y", and sys011 moves from
    // 200001 to 202401.
    in.SetSystemValue(kDemoCompany, "SYS060", "Y");
    in.SetSystemValue(kDemoCompany, "sys011", "202401");

    struct User {
        UserInfo info;
        std::vector<std::string> power;
        std::string extra;
    };
    // The users are created in the order DemoUsers returns; the six strings of each power fill
    // MP004 to MP009 through SetPower.
    for (const User& u : std::vector<User>{
             // Every right, including statement batches.
             {{"admin", "系统管理员", "ADMIN", true, "'ADMIN','MGR','CLERK'"}, {"A", "Y", "Y", "YYYYYYYYYYYY", "YYYYYYY", "YYYYYYY"}, ""},
             // Enters and edits documents, cannot approve, delete or void.
             {{"clerk", "录入员", "CLERK", false, "'CLERK'"}, {"A", "N", "N", "NYNNNNNNYNNN", "YNNNNNN", "NNNNNNN"}, "btnPrint=N"},
             // Looks only.
             {{"viewer", "查询员", "VIEW", false, "'VIEW'"}, {"A", "N", "N", "NNNNNNNNNNNN", "NNNNNNN", "NNNNNNN"}, ""},
             // Rights per record: base data limited ("R"), other users' records only in the group.
             {{"manager", "部门主管", "MGR", false, "'MGR','CLERK'"}, {"A", "Y", "n", "XYYYYNRRYNNN", "YYNNNNN", "NNNNNNN"}, ""}}) {
        // AddUser keeps a password already stored, so loading the demo again leaves passwords set
        // by the caller in place.
        in.AddUser(u.info);
        // 40 goes to MP011 as the record limit; extra goes to MP010 and is "btnPrint=N" for clerk
        // only.
        in.SetPower({u.info.id, kDemoCompany, kAll, u.power, u.extra, 40});
    }
    in.Put("KLBMU", {{"MU001", kDemoCompany}, {"MU002", "admin"}, {"MU003", "RVMI32"}, {"MU004", "InputSettings003"},
                     {"MU005", "<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>"}});
    in.Put("KLBMF", {{"MF001", kDemoCompany}, {"MF002", "admin"}, {"MF003", "RVMI32"},
                     {"MF004", "<MT_User><Form Name=\"frmRVMI32\"/></MT_User>"}});
}

}  // namespace

// Returns 0 without writing when the installation has no DEMO company; otherwise it writes the
// missing programs in one transaction and returns their count.
int AddMissingDemoPrograms(Storage& storage) {
    Installation in(storage);
    CodePageScope utf8(storage, kUtf8CodePage);
    if (!in.CompanyExists(kDemoCompany)) return 0;
    Transaction tx(storage);
    const int added = DemoPrograms(in, storage, true);
    tx.Commit();
    return added;
}

// Same order as the users created in SystemRows.
std::vector<std::string> DemoUsers() { return {"admin", "clerk", "viewer", "manager"}; }

// CreateSystem runs before any Put, because Put deletes from and inserts into tables that must
// exist. All company rows are written in a single transaction committed only after
// ProgramSettings.
void LoadDemoData(Storage& storage) {
    Installation in(storage);
    in.CreateSystem();
    CodePageScope utf8(storage, kUtf8CodePage);
    SystemRows(in, storage);  // also creates and opens the company database
    // Makes kDemoDatabase the open company database for the $$ tables written below.
    storage.OpenCompany(kDemoDatabase);
    Transaction tx(storage);
    Masters(in);
    Calendar(in);
    PrecedingDocuments(in);
    RunningVolumeDocuments(in);
    ProgramSettings(in);
    tx.Commit();
}

// Builds all header and line parameters first, inserts them with two ExecMany calls, then rewrites
// the equipment master, all in one transaction. The documents use fixed literals for approval,
// creator and unit.
void AddDemoMeterHistory(Storage& storage, const std::string& code, const std::string& first, int days,
                         const std::vector<int>& skip, double rate, double range) {
    using namespace std::chrono;
    CodePageScope utf8(storage, kUtf8CodePage);
    Transaction tx(storage);
    // first must begin with eight digits YYYYMMDD; std::stoi and std::stoul throw on a non-numeric
    // part.
    const year_month_day start{year(std::stoi(first.substr(0, 4))), month(std::stoul(first.substr(4, 2))),
                               day(std::stoul(first.substr(6, 2)))};
    auto dateOf = [&](int n) {
        const year_month_day ymd{sys_days(start) + std::chrono::days{n}};
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                      static_cast<unsigned>(ymd.day()));
        return std::string(text);
    };
    std::vector<SqlParams> heads, lines;
    std::string previous;
    // With a range, the meter starts at 90% of it, e.g. range 10000 starts at 9000; without a
    // range it starts at 1000.
    double meter = range > 0 ? range * 0.9 : 1000;
    int last = -1;
    for (int n = 0; n < days; ++n) {
        // A skipped day writes nothing and leaves last and previous unchanged, so the next reading
        // spans the gap.
        if (std::find(skip.begin(), skip.end(), n) != skip.end()) continue;
        const std::string date = dateOf(n), cutOff = date + "080000000";
        // The first reading is exactly rate; later ones cover the days since the last reading plus
        // an offset (n % 7) − 3 between −3 and 3. With rate 8, day 3 skipped and n = 4, last = 2:
        // 8 × 2 + 4 − 3 = 17.
        const double volume = last < 0 ? rate : rate * (n - last) + (n % 7) - 3;
        const double before = meter;
        std::string change;
        meter += volume;
        // Rollover: with range 100, meter 95 and volume 8 the meter reaches 103, becomes 3, and
        // change is "1" (TL028); with range 0 the meter only grows.
        if (range > 0 && meter >= range) {
            meter -= range;
            change = "1";
        }
        // One document per day, numbered date plus 001, e.g. 20240301001; TL006 gets the previous
        // cut-off, which is empty for the first reading.
        const std::string number = date + "001";
        heads.push_back({Variant("R502"), Variant(number), Variant(date), Variant(date), Variant(kDemoCompany)});
        lines.push_back({Variant("R502"), Variant(number), Variant(code), Variant(previous), Variant(cutOff),
                         Variant(volume), Variant(before), Variant(meter), Variant(change), Variant(kDemoCompany)});
        previous = cutOff;
        last = n;
    }
    storage.ExecMany("INSERT INTO $$EQTTK (TK001, TK002, TK003, TK004, TK005, TK006, TK007, TK008, TK010, TK011, COMPANY,"
                     " CREATOR, USR_GROUP, FLAG) VALUES (?, ?, ?, 'Y', 'admin', 0, 0, 'N', 'E001', ?, ?, 'admin', 'ADMIN', 1)",
                     heads);
    // Parameters bind in the order of the lines vector: TL001, TL002, TL004, TL006 to TL010, TL028
    // and COMPANY, with TL003, TL011 and TL014 fixed.
    storage.ExecMany("INSERT INTO $$EQTTL (TL001, TL002, TL003, TL004, TL006, TL007, TL008, TL009, TL010, TL011, TL014,"
                     " TL028, COMPANY, CREATOR, FLAG) VALUES (?, ?, '0001', ?, ?, ?, ?, ?, ?, 'HR', 'Y', ?, ?, 'admin', 1)",
                     lines);
    Installation in(storage);
    // Put replaces the master of code, leaving MJ022 at the last meter and MJ023 at the last
    // cut-off; if every day was skipped these are the starting meter and an empty string.
    in.Put("EQTMJ", {{"MJ001", "P1"}, {"MJ002", code}, {"MJ003", "立式加工中心"}, {"MJ004", "VMC850"}, {"MJ005", "C01"},
                     {"MJ006", "D01"}, {"MJ007", "E001"}, {"MJ008", "20200315"}, {"MJ009", "1"}, {"MJ010", "二车间"},
                     {"MJ020", rate}, {"MJ021", "HR"}, {"MJ022", meter}, {"MJ023", previous}, {"MJ024", range}});
    tx.Commit();
}

}  // namespace tv
