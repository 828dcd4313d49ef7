/*
 * Holds two fixed catalogues of parameterised queries, checks and look-ups, and finds their
 * entries by a table name plus a two-digit code. Each catalogue is a function-local static vector
 * built on the first call and never changed, so the pointers FindCheck and FindLookup return stay
 * valid for the rest of the program. Company tables are written with the $$ prefix, which Schema.h
 * says names a table in the open company; KLBMA, KLBMB and ADMMB appear without it. Parameters are
 * numbered ?1, ?2 and may repeat.
 */
#include "CheckCatalogue.h"

#include "platform/text/Strings.h"

namespace tv {

// Each check gives its table and code, then the SELECT, then a description of its parameters in
// order, then a description of the result: single values, rows, or "found" when only the existence
// of a row matters.
const std::vector<CheckDef>& CheckCatalogue() {
    // ADMMQ 02 uses ?1 twice, and MAX(MQ002) picks the program's own document type when it exists,
    // otherwise '****', wherever letters and digits sort above '*'. EQTTL 02 leaves out the line
    // named by ?2..?4 itself. CMSMP 51 counts days marked 'N' with the range inclusive at both
    // ends. EQTMA 01 binds no parameter and always reads row MA001 = '1'. KLBMA 01, like Login,
    // requires MA007 = 'Y', and CMSMV 07 requires an empty MV006.
    static const std::vector<CheckDef> checks = {
        {"ADMMB", "06",
         "SELECT MB002, MB003, MB004, MB005, MB006, MB007, MB008, MB009, MB010, MB011 FROM ADMMB WHERE MB001 = ?1",
         "program, database",
         "0 name, 1 report program, 2-3 link texts, 4-6 program texts 4-6, 7 flag Y/N, 8 flow kind, 9 English name"},
        {"ADMMD", "02", "SELECT MD003, MD004, MD005 FROM $$ADMMD WHERE MD001 = ?1 AND MD002 = ?2 AND MD006 = 'Y'",
         "table, field", "0 caption, 1 English caption, 2 kind C/N"},
        {"ADMMD", "03",
         "SELECT MD002, MD003, MD004, MD005 FROM $$ADMMD WHERE MD001 = ?1 AND MD006 = 'Y' ORDER BY MD002",
         "table", "rows: 0 field, 1 caption, 2 English caption, 3 kind"},
        {"ADMMQ", "02",
         "SELECT MQ001, MQ005, MQ002, MS004, MS005, MS006, MQ003 FROM $$ADMMQ"
         " LEFT JOIN $$ADMMS ON MS001 = MQ001 AND MS002 = MQ002"
         " WHERE MQ001 = ?1 AND MQ003 IN ('Y', 'C', 'y')"
         " AND MQ002 = (SELECT MAX(MQ002) FROM $$ADMMQ WHERE MQ001 = ?1 AND MQ002 IN (?2, '****'))"
         " ORDER BY MS003",
         "program, document type (found only when approval needs e-sign)",
         "rows: 1 workflow form, 3 field, 4 table of the field, 5 workflow field identifier, 6 sign mode"},
        {"CMSMQ", "01",
         "SELECT MQ002, MQ003, MQ004, MQ005, MQ006, MQ007, MQ008, MQ009, MQ010, MQ011, MQ012, MQ013"
         " FROM $$CMSMQ WHERE MQ001 = ?1 AND MQ003 = ?2 AND MQ009 = 'Y'",
         "document type, family (M5), user",
         "value 1 name, 2 family, 3 numbering (4 typed by the user), 11 approve after saving Y, 12 print after saving Y"},
        {"CMSMQ", "22", "SELECT MQ002, MQ003 FROM $$CMSMQ WHERE MQ001 = ?1 AND MQ003 IN (?2, ?3, ?4)",
         "document type, three families", "value 1 name, 2 family"},
        {"CMSMV", "01", "SELECT MV002, MV003, MV004 FROM $$CMSMV WHERE MV001 = ?1", "employee",
         "value 1 name, 2 English name, 3 department"},
        {"CMSMV", "07", "SELECT MV002, MV004 FROM $$CMSMV WHERE MV001 = ?1 AND MV006 = ''", "employee (still employed)",
         "value 1 name, 2 department"},
        {"CMSME", "01", "SELECT ME002, ME003 FROM $$CMSME WHERE ME001 = ?1", "department", "value 1 name, 2 English name"},
        {"CMSMP", "51",
         "SELECT COUNT(*) FROM $$CMSMP WHERE MP001 = ?1 AND MP002 >= ?2 AND MP002 <= ?3 AND MP003 = 'N'",
         "calendar, first date, last date", "value 1 the number of non-working days in the range"},
        {"EQTTK", "01", "SELECT TK003, TK004 FROM $$EQTTK WHERE TK001 = ?1 AND TK002 = ?2", "document type, number",
         "value 1 date, 2 approval code"},
        {"EQTTL", "02",
         "SELECT TL001, TL002, TL003 FROM $$EQTTL WHERE TL004 = ?1 AND TL014 IN ('N', 'U')"
         " AND NOT (TL001 = ?2 AND TL002 = ?3 AND TL003 = ?4)",
         "equipment, document type, number, line (the line itself is not counted)",
         "found: another unapproved line of the equipment; value 1-3 its type, number, line"},
        {"EQTMJ", "02",
         "SELECT MJ003, MJ004, MJ005, MJ006, MJ007, MJ008, MJ009, MJ010, MJ011, MJ012, MJ013, MJ001,"
         " MJ020, MJ021, MJ022, MJ023, MJ024 FROM $$EQTMJ WHERE MJ002 = ?1",
         "equipment",
         "value 1 name, 3 category, 4 department, 13 daily rate, 14 unit, 15 cumulative volume, 16 last cut-off,"
         " 17 meter range"},
        {"EQTMA", "01", "SELECT MA002, MA003, MA004 FROM $$EQTMA WHERE MA001 = '1'",
         "any text (equipment or date); the parameters are the module's",
         "value 1 day-count rule Y/N, 2 calendar, 3 default unit"},
        {"EQTTE", "05",
         "SELECT TE001, TE002, TE003 FROM $$EQTTE WHERE TE004 = ?1 AND TE005 = '1' AND TE006 = 'Y' AND TE003 >= ?2",
         "equipment, date", "found: an approved maintenance on or after the date; value 1-3 type, number, date"},
        {"MOCTG", "07", "SELECT TG004, TG005, TG006 FROM $$MOCTG WHERE TG001 = ?1 AND TG002 = ?2 AND TG003 = ?3",
         "type, number, line", "value 1 item, 2 item name, 3 model and size"},
        {"MOCTI", "11", "SELECT TI004, TI005, TI006 FROM $$MOCTI WHERE TI001 = ?1 AND TI002 = ?2 AND TI003 = ?3",
         "type, number, line", "value 1 item, 2 item name, 3 model and size"},
        {"PURTH", "17", "SELECT TH004, TH005, TH006 FROM $$PURTH WHERE TH001 = ?1 AND TH002 = ?2 AND TH003 = ?3",
         "type, number, line", "value 1 item, 2 item name, 3 model and size"},
        {"INVMB", "12", "SELECT MB005, MB006, MB002 FROM $$INVMB WHERE MB001 = ?1 AND MB005 <> ''",
         "item (found when it has a document)", "value 1 document, 2 version, 3 item name"},
        {"DOCUS", "01",
         "SELECT NCONDITION, CREATOR, PROGRAMME FROM $$DOCUS WHERE NCONDITION = ?1 AND CREATOR = ?2 AND PROGRAMME = ?3",
         "scheme name, user, program", "found: the scheme exists"},
        {"F2LINK", "01", "SELECT LK004, LK005, LK006 FROM $$F2LINK WHERE LK001 = ?1 AND LK002 = ?2 AND LK003 = ?3",
         "\"1\", the two parts of RefFileID", "0 look-up table, 1 look-up kind, 2 description"},
        {"KLBMB", "02", "SELECT MB002, MB003, MB004, MB005 FROM KLBMB WHERE MB001 = ?1", "company",
         "value 1 name, 2 database, 3 English name, 4 code page"},
        {"KLBMA", "01", "SELECT MA002, MA004 FROM KLBMA WHERE MA001 = ?1 AND MA007 = 'Y'", "user",
         "value 1 name, 2 group"},
        {"EFJOBQUE", "02",
         "SELECT EF005, EF006, EF008 FROM $$EFJOBQUE WHERE EF001 = ?1 AND EF002 = ?2 AND EF003 = ?3 AND EF006 IN ('0', '1')",
         "company, program, document key text", "found: queued for signing; value 1 action, 2 status, 3 queued at"},
        {"NUMFD", "01", "SELECT FD002, FD003, FD004 FROM $$NUMFD WHERE FD001 = ?1 ORDER BY FD002", "table",
         "rows: 0 field, 1 total digits, 2 decimal digits"},
    };
    // Every call returns a reference to the same vector; its entries are built once, on the first
    // call, under C++'s thread-safe static initialisation.
    return checks;
}

// Each look-up gives its table and kind, the SELECT, two column lists, a comma-separated column
// text, and one caption per selected column, first in Chinese and then in English.
const std::vector<LookupDef>& LookupCatalogue() {
    // Every SELECT here has a WHERE clause, using 1 = 1 where nothing is filtered. Each language
    // has as many captions as the SELECT has columns, e.g. five for EQTMJ 01 (MJ002, MJ003, MJ004,
    // MJ021, MJ022). Only CMSMQ 01 and INVMH 01 take ?1. The pairs COPMA 61/62, PURMA 01/02, ACTMA
    // 66/67 and INVMB 63/64 swap code and name into first place.
    static const std::vector<LookupDef> lookups = {
        {"EQTMJ", "01", "SELECT MJ002, MJ003, MJ004, MJ021, MJ022 FROM $$EQTMJ WHERE MJ009 <> '3'", {"MJ002", "MJ003"},
         "MJ002", {"设备编号", "设备名称", "规格", "运行量单位", "累计运行量"},
         {"Equipment", "Name", "Specification", "Unit", "Cumulative volume"}},
        {"CMSMV", "01", "SELECT MV001, MV002, MV004 FROM $$CMSMV WHERE MV006 = ''", {"MV001", "MV002"}, "MV001",
         {"员工编号", "姓名", "部门"}, {"Employee", "Name", "Department"}},
        {"CMSME", "01", "SELECT ME001, ME002 FROM $$CMSME WHERE 1 = 1", {"ME001", "ME002"}, "ME001",
         {"部门编号", "部门名称"}, {"Department", "Name"}},
        // The people a document can be sent to sign for: the active users.
        {"KLBMA", "01", "SELECT MA001, MA002 FROM KLBMA WHERE MA007 = 'Y'", {"MA001", "MA002"}, "MA001",
         {"人员编号", "姓名"}, {"User", "Name"}},
        {"CMSMQ", "01", "SELECT MQ001, MQ002, MQ004 FROM $$CMSMQ WHERE MQ003 = ?1 AND MQ009 = 'Y'", {"MQ001", "MQ002"},
         "MQ001", {"单别", "单据名称", "编码方式"}, {"Type", "Name", "Numbering"}},
        {"MOCTG", "05",
         "SELECT TG001, TG002, TG003, TG004, TG005, TG006 FROM $$MOCTG"
         " INNER JOIN $$MOCTF ON TF001 = TG001 AND TF002 = TG002 WHERE TF006 = 'Y'",
         {"TG002", "TG004"}, "TG001, TG002, TG003", {"单别", "单号", "序号", "品号", "品名", "规格"},
         {"Type", "Number", "Line", "Item", "Item name", "Specification"}},
        {"MOCTI", "08",
         "SELECT TI001, TI002, TI003, TI004, TI005, TI006 FROM $$MOCTI"
         " INNER JOIN $$MOCTH ON TH001 = TI001 AND TH002 = TI002 WHERE TH023 = 'Y'",
         {"TI002", "TI004"}, "TI001, TI002, TI003", {"单别", "单号", "序号", "品号", "品名", "规格"},
         {"Type", "Number", "Line", "Item", "Item name", "Specification"}},
        {"PURTH", "12",
         "SELECT TH001, TH002, TH003, TH004, TH005, TH006 FROM $$PURTH"
         " INNER JOIN $$PURTG ON TG001 = TH001 AND TG002 = TH002 WHERE TG013 = 'Y'",
         {"TH002", "TH004"}, "TH001, TH002, TH003", {"单别", "单号", "序号", "品号", "品名", "规格"},
         {"Type", "Number", "Line", "Item", "Item name", "Specification"}},
        {"COPMA", "61", "SELECT MA001, MA002, MA003 FROM $$COPMA WHERE 1 = 1", {"MA001", "MA002"}, "MA001",
         {"客户编号", "简称", "全称"}, {"Customer", "Short name", "Name"}},
        {"COPMA", "62", "SELECT MA002, MA001, MA003 FROM $$COPMA WHERE 1 = 1", {"MA002", "MA003"}, "MA002",
         {"简称", "客户编号", "全称"}, {"Short name", "Customer", "Name"}},
        {"PURMA", "01", "SELECT MA001, MA002, MA003 FROM $$PURMA WHERE 1 = 1", {"MA001", "MA002"}, "MA001",
         {"供应商编号", "简称", "全称"}, {"Supplier", "Short name", "Name"}},
        {"PURMA", "02", "SELECT MA002, MA001, MA003 FROM $$PURMA WHERE 1 = 1", {"MA002", "MA003"}, "MA002",
         {"简称", "供应商编号", "全称"}, {"Short name", "Supplier", "Name"}},
        {"ACTMA", "66", "SELECT MA001, MA002 FROM $$ACTMA WHERE 1 = 1", {"MA001", "MA002"}, "MA001",
         {"科目编号", "科目名称"}, {"Account", "Name"}},
        {"ACTMA", "67", "SELECT MA002, MA001 FROM $$ACTMA WHERE 1 = 1", {"MA002", "MA003"}, "MA002",
         {"科目名称", "科目编号"}, {"Name", "Account"}},
        {"INVMB", "63", "SELECT MB001, MB002, MB003, MB004 FROM $$INVMB WHERE 1 = 1", {"MB001", "MB002"}, "MB001",
         {"品号", "品名", "规格", "单位"}, {"Item", "Name", "Specification", "Unit"}},
        {"INVMB", "64", "SELECT MB002, MB001, MB003, MB004 FROM $$INVMB WHERE 1 = 1", {"MB002", "MB003"}, "MB002",
         {"品名", "品号", "规格", "单位"}, {"Name", "Item", "Specification", "Unit"}},
        {"INVMH", "01", "SELECT MH002, MH001 FROM $$INVMH WHERE MH001 = ?1", {"MH001"}, "MH002",
         {"品号", "条码"}, {"Item", "Bar code"}},
        {"INVMT", "01", "SELECT MT001, MT002, MT003 FROM $$INVMT WHERE 1 = 1", {"MT001", "MT002"}, "MT003, MT001",
         {"特征值", "说明", "特征"}, {"Value", "Description", "Characteristic"}},
    };
    // Returned by reference like CheckCatalogue, so the entries live as long as the program.
    return lookups;
}

// Scans the checks in order and returns the first whose table matches ignoring case and whose code
// matches exactly; no two checks share a key, so the order never decides the result.
const CheckDef* FindCheck(std::string_view table, std::string_view number) {
    // For example FindCheck("eqtmj", "02") finds the EQTMJ equipment check, but FindCheck("EQTMJ",
    // "2") finds nothing because the code is compared as text.
    for (const auto& c : CheckCatalogue())
        if (SameText(c.table, table) && c.number == number) return &c;
    // nullptr for an unknown table or code; callers must test for it before using the result.
    return nullptr;
}

// The same search over the look-ups, keyed by table and kind; each key appears once in the
// catalogue.
const LookupDef* FindLookup(std::string_view table, std::string_view kind) {
    // A linear scan over the 18 entries; the result points into the static vector and is not a
    // copy.
    for (const auto& l : LookupCatalogue())
        if (SameText(l.table, table) && l.kind == kind) return &l;
    // nullptr when no look-up matches, for example FindLookup("CMSMV", "07"), a key that exists
    // only among the checks.
    return nullptr;
}

}  // namespace tv
