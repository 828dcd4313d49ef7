/*
 * Defines every table of the system and company databases once, as a static list of TableDef
 * values built on first use, and derives the rest from that list: column look-ups, CREATE TABLE
 * and CREATE INDEX statements for SQLite or PostgreSQL, a map telling which column names hold text
 * in every table, and the Markdown data dictionary. A table's stored columns are its own columns,
 * then the audit columns it does not already define, then the twenty-four user-defined columns
 * when HasUdf() holds. The order of tables in BuildTables is the order the dictionary lists them
 * in.
 */
#include "Schema.h"

#include <algorithm>
#include <map>

#include "platform/text/Strings.h"

namespace tv {

namespace {

// Shorthand builders for ColumnDef {name, type, size, meaning}. Only T carries a size, which
// CreateTableSql turns into the VARCHAR length; the others pass 0, which is never read for their
// types.
ColumnDef T(std::string n, int size, std::string m) { return {std::move(n), ColumnType::Text, size, std::move(m)}; }
ColumnDef F(std::string n, std::string m) { return {std::move(n), ColumnType::Float, 0, std::move(m)}; }
ColumnDef I(std::string n, std::string m) { return {std::move(n), ColumnType::Integer, 0, std::move(m)}; }
ColumnDef M(std::string n, std::string m) { return {std::move(n), ColumnType::Memo, 0, std::move(m)}; }
ColumnDef B(std::string n, std::string m) { return {std::move(n), ColumnType::Blob, 0, std::move(m)}; }

using S = TableScope;
using K = TableKind;

// Each entry gives name, scope, kind, meaning, the table's own columns and its key columns. A
// trailing false marks a table that client SQL may not read (the dictionary prints it so), and a
// further list of column lists asks CreateIndexSql for secondary indexes. A key may name an audit
// column, because AllColumns adds those before the PRIMARY KEY clause is written.
std::vector<TableDef> BuildTables() {
    std::vector<TableDef> t;
    // ---- System database -------------------------------------------------------------------
    t.push_back({"KLBMA", S::System, K::Account, "Users of the installation",
                 {T("MA001", 10, "user identifier (login name)"), T("MA002", 30, "user name"),
                  T("MA003", 30, "user name in English"), T("MA004", 10, "user group (USER_GROUP)"),
                  T("MA005", 200, "password: salted PBKDF2-HMAC-SHA256 hash, empty when login is disabled"),
                  T("MA006", 1, "Y: may send statement batches (TransactionSQL)"), T("MA007", 1, "Y: active"),
                  T("MA008", 255, "groups whose records the user may reach, quoted and comma-separated (GROUP_LIST)"),
                  T("MA009", 4, "user-interface code page: 936, 950 or 437")},
                 {"MA001"}, false});
    // The columns run MB001 to MB005 and then MB008 to MB011; MB006 and MB007 are not defined, and
    // the remaining columns keep their numbers.
    t.push_back({"KLBMB", S::System, K::Master, "Companies and the database each one uses",
                 {T("MB001", 10, "company identifier"), T("MB002", 60, "company name"),
                  T("MB003", 32, "company database name (the host's third parameter)"),
                  T("MB004", 60, "company name in English"), T("MB005", 4, "database code page (936, 950, 437)"),
                  T("MB008", 255, "e-sign web service address"), T("MB009", 60, "e-sign web service method"),
                  T("MB010", 60, "e-sign site name"), T("MB011", 60, "e-sign server address")},
                 {"MB001"}});
    t.push_back({"ADMMB", S::System, K::Master, "Programs of the suite and their descriptions",
                 {T("MB001", 20, "program identifier (RVMI32)"), T("MB002", 60, "program name"),
                  T("MB003", 20, "report program"), T("MB004", 60, "link text 1 (transaction class override)"),
                  T("MB005", 60, "link text 2 (transaction program override)"), T("MB006", 60, "program text 4"),
                  T("MB007", 60, "program text 5 (contains \"\xC2\xA7\" for the SP8 e-sign version)"),
                  T("MB008", 60, "program text 6"), T("MB009", 1, "program flag Y/N (sent at login)"),
                  T("MB010", 1, "flow kind: W, E, Z or empty"), T("MB011", 60, "program name in English"),
                  T("MB012", 60, "program name in traditional Chinese"), T("MB013", 20, "module file name")},
                 {"MB001"}});
    // MG001 holds six characters, the length of every code in BuiltInMessages; one row per code
    // carries both languages.
    t.push_back({"KLBMG", S::System, K::Master, "Message catalogue: one text per code and language",
                 {T("MG001", 6, "message code (six digits)"), T("MG002", 255, "text in simplified Chinese; %s marks an argument"),
                  T("MG003", 255, "text in English; %s marks an argument")},
                 {"MG001"}});
    // The three-column key gives one power record per user, company and program. The
    // twenty-asterisk program value, also the default of PowerRecord::program, stands for every
    // program, so a company-wide record and per-program records for the same user can exist side
    // by side.
    t.push_back({"KLBMP", S::System, K::Account, "Power records: a user's rights per company and program",
                 {T("MP001", 10, "user identifier"), T("MP002", 10, "company identifier"),
                  T("MP003", 20, "program identifier, or twenty \"*\" for every program"),
                  T("MP004", 1, "POWER_DATA element 0: record kind"), T("MP005", 1, "element 1: Y adds right 30"),
                  T("MP006", 1, "element 2: Y adds right 31"),
                  T("MP007", 12, "element 3: document rights (2-6 edit, delete, approve, cancel approval, void; 7-8 Y or R base data; 9-12 add and more)"),
                  T("MP008", 7, "element 4: rights on other users' records (rights 46-52)"),
                  T("MP009", 7, "element 5: rights on other groups' records (rights 53-59)"),
                  T("MP010", 255, "extra component rights EX_POWER: name=Y or name=N separated by \";\""),
                  I("MP011", "maximum records per fetch (MAX_RECORD)")},
                 {"MP001", "MP002", "MP003"}, false});
    // One value per company and value name; writing the same pair again replaces the row rather
    // than adding one.
    t.push_back({"KLBMS", S::System, K::Setting, "System values of each company (SYS001, KLB002, ...)",
                 {T("MS001", 10, "company identifier"), T("MS002", 10, "value name as the programs ask for it"),
                  T("MS003", 255, "value")},
                 {"MS001", "MS002"}});
    // MC003 is an integer here but text in EQTMC and EFSMC, so IsTextColumnName reports MC003 as
    // not text. Being an integer key column, it also gets no explicit NOT NULL from
    // CreateTableSql.
    t.push_back({"KLBMC", S::System, K::Setting, "Message centre: messages the pager leaves for a user of a company",
                 {T("MC001", 10, "company identifier"), T("MC002", 10, "user the message is for"), I("MC003", "message number"),
                  T("MC004", 10, "sender"), T("MC005", 20, "program it came from"), M("MC006", "message text"),
                  T("MC007", 17, "sent at YYYYMMDDHHMMSSZZZ")},
                 {"MC001", "MC002", "MC003"}, false});
    // The four-column key lets one user keep several named settings for the same program, plus
    // ones under the twenty-asterisk program value.
    t.push_back({"KLBMU", S::System, K::Setting, "User settings kept for the programs (GetUserDefine / SetUserDefine)",
                 {T("MU001", 10, "company identifier"), T("MU002", 10, "user identifier"),
                  T("MU003", 20, "program identifier, or twenty \"*\" for every program"),
                  T("MU004", 60, "setting name (the XML document's root, e.g. InputSettings003)"),
                  M("MU005", "setting document (XML text)")},
                 {"MU001", "MU002", "MU003", "MU004"}, false});
    t.push_back({"KLBMF", S::System, K::Setting, "Customisation documents per company, user and program (GetFormat)",
                 {T("MF001", 10, "company identifier"), T("MF002", 10, "user identifier"),
                  T("MF003", 20, "program identifier"), M("MF004", "customisation document (XML text)")},
                 {"MF001", "MF002", "MF003"}, false});

    // ---- Company database: equipment running volume ----------------------------------------
    t.push_back({"EQTTK", S::Company, K::Document, "Running-volume documents: header",
                 {T("TK001", 4, "document type (CMSMQ)"), T("TK002", 11, "document number"),
                  T("TK003", 8, "document date YYYYMMDD"), T("TK004", 1, "approval code: Y approved, N not, V void, U failed"),
                  T("TK005", 10, "approver"), F("TK006", "times printed"), F("TK007", "times sent"),
                  T("TK008", 1, "e-sign status: N none, 0 waiting, S sending, 1 signing, 2 returned, 3 approved, 4-6 under way"),
                  T("TK009", 255, "remark"), T("TK010", 10, "entered by (CMSMV)"), T("TK011", 8, "approval date YYYYMMDD")},
                 {"TK001", "TK002"}, true, {{"TK003"}, {"TK004"}}});
    // The trailing true keeps the table readable by clients, and {{"TL004"}} asks for one index,
    // named EQTTL_TL004, on the equipment column.
    t.push_back({"EQTTL", S::Company, K::Document, "Running-volume documents: one line per piece of equipment",
                 {T("TL001", 4, "document type"), T("TL002", 11, "document number"), T("TL003", 4, "line number"),
                  T("TL004", 20, "equipment (EQTMJ.MJ002)"), T("TL005", 60, "equipment name"),
                  T("TL006", 17, "previous cut-off date and time YYYYMMDDHHMMSSZZZ"),
                  T("TL007", 17, "current cut-off date and time YYYYMMDDHHMMSSZZZ"),
                  F("TL008", "running volume of the period"), F("TL009", "cumulative volume before"),
                  F("TL010", "cumulative volume after"), T("TL011", 4, "running-volume unit"),
                  T("TL012", 10, "recorded by (CMSMV)"), T("TL013", 255, "remark"),
                  T("TL014", 1, "approval code, copied from TK004"), T("TL021", 4, "preceding document type"),
                  T("TL022", 11, "preceding document number"), T("TL023", 4, "preceding line number"),
                  T("TL024", 20, "item of the preceding line (INVMB)"), T("TL025", 60, "item name"),
                  T("TL026", 60, "item model and size"), T("TL027", 6, "department (CMSME)"),
                  T("TL028", 1, "meter change in the period: empty none, 1 the meter rolled over, 2 the meter was replaced"),
                  F("TL029", "replacement: the old meter's final reading"),
                  F("TL030", "replacement: the new meter's start reading")},
                 {"TL001", "TL002", "TL003"}, true, {{"TL004"}}});
    // MJ022, MJ023 and MJ024 keep the equipment's running state: cumulative volume, last cut-off,
    // and the meter range used when a reading starts again at 0.
    t.push_back({"EQTMJ", S::Company, K::Master, "Equipment",
                 {T("MJ001", 10, "plant"), T("MJ002", 20, "equipment code"), T("MJ003", 60, "equipment name"),
                  T("MJ004", 60, "model and size"), T("MJ005", 10, "equipment category (EQTMC)"),
                  T("MJ006", 6, "department keeping it (CMSME)"), T("MJ007", 10, "keeper (CMSMV)"),
                  T("MJ008", 8, "purchase date YYYYMMDD"), T("MJ009", 1, "status: 1 in use, 2 idle, 3 scrapped"),
                  T("MJ010", 60, "location"), T("MJ011", 60, "maker"), T("MJ012", 30, "model"),
                  T("MJ013", 30, "serial number"), F("MJ020", "daily running rate (volume per day)"),
                  T("MJ021", 4, "running-volume unit"), F("MJ022", "cumulative running volume"),
                  T("MJ023", 17, "last cut-off date and time YYYYMMDDHHMMSSZZZ, empty before the first reading"),
                  F("MJ024", "meter range: the reading at which the meter starts again at 0; 0 when it never rolls over")},
                 {"MJ002"}});
    // MC003 here is text, one of the columns that clash with the integer KLBMC.MC003 in
    // IsTextColumnName.
    t.push_back({"EQTMC", S::Company, K::Master, "Equipment categories",
                 {T("MC001", 10, "category code"), T("MC002", 60, "category name"), T("MC003", 60, "category name in English"),
                  F("MC004", "maintenance cycle in days"), T("MC024", 1, "Y: the category has no running volume")},
                 {"MC001"}});
    // The single-column key MA001, documented as always 1, keeps the module parameters to one row
    // per company database.
    t.push_back({"EQTMA", S::Company, K::Setting, "Equipment module parameters (one row, MA001 = '1')",
                 {T("MA001", 1, "parameter set, always 1"),
                  T("MA002", 1, "day count: Y subtracts non-working days of the calendar, N counts calendar days"),
                  T("MA003", 4, "calendar used (CMSMP.MP001)"), T("MA004", 4, "default running-volume unit")},
                 {"MA001"}});
    t.push_back({"EQTTE", S::Company, K::Document, "Equipment warranty and maintenance records",
                 {T("TE001", 4, "document type"), T("TE002", 11, "document number"), T("TE003", 8, "date YYYYMMDD"),
                  T("TE004", 20, "equipment (EQTMJ.MJ002)"), T("TE005", 1, "warranty category: 1 maintenance, 2 repair"),
                  T("TE006", 1, "approval code of the result: Y approved"), T("TE007", 255, "result")},
                 {"TE001", "TE002"}});

    // ---- Company database: common masters --------------------------------------------------
    t.push_back({"CMSMQ", S::Company, K::Master, "Document types",
                 {T("MQ001", 4, "document type"), T("MQ002", 20, "document type name"),
                  T("MQ003", 2, "document family (M5 running volume, 58 and 59 production, 34 purchase receipts)"),
                  T("MQ004", 1, "numbering: 1 by day, 2 by month, 3 by year, 4 typed by the user"),
                  T("MQ005", 2, "digits of the serial part of a number"), T("MQ006", 20, "document type name in English"),
                  T("MQ007", 20, "default print format"), T("MQ008", 10, "default department"),
                  T("MQ009", 1, "Y: in use"), T("MQ010", 255, "remark"), T("MQ011", 10, "short name"),
                  T("MQ012", 1, "Y: approve automatically after saving"), T("MQ013", 1, "Y: print after saving")},
                 {"MQ001"}});
    t.push_back({"CMSMV", S::Company, K::Master, "Employees",
                 {T("MV001", 10, "employee code"), T("MV002", 30, "name"), T("MV003", 30, "name in English"),
                  T("MV004", 6, "department (CMSME)"), T("MV005", 8, "date joined YYYYMMDD"),
                  T("MV006", 8, "date left YYYYMMDD, empty while employed")},
                 {"MV001"}});
    t.push_back({"CMSME", S::Company, K::Master, "Departments",
                 {T("ME001", 6, "department code"), T("ME002", 30, "department name"), T("ME003", 30, "name in English")},
                 {"ME001"}});
    // Keyed by calendar and date, so each day appears once per calendar.
    t.push_back({"CMSMP", S::Company, K::Master, "Working calendars: one row per day",
                 {T("MP001", 4, "calendar code"), T("MP002", 8, "date YYYYMMDD"), T("MP003", 1, "Y working day, N non-working day"),
                  T("MP004", 60, "remark (holiday name)")},
                 {"MP001", "MP002"}});
    // MF003 is an integer here but text in KLBMF, so IsTextColumnName reports MF003 as not text.
    t.push_back({"CMSMF", S::Company, K::Master, "Currencies and their decimals",
                 {T("MF001", 4, "currency code"), T("MF002", 30, "currency name"), I("MF003", "decimals of prices"),
                  I("MF004", "decimals of amounts"), I("MF005", "decimals of unit costs"), I("MF006", "decimals of cost amounts")},
                 {"MF001"}});

    // ---- Company database: program settings ------------------------------------------------
    t.push_back({"ADMMQ", S::Company, K::Setting, "E-sign settings per program and document type",
                 {T("MQ001", 20, "program identifier"), T("MQ002", 4, "document type, or **** for every type"),
                  T("MQ003", 1, "approval sign mode: Y send at once, C send asking details, y do not send on saving; else no e-sign"),
                  T("MQ004", 1, "reserved sign option"), T("MQ005", 20, "workflow form identifier"),
                  T("MQ006", 1, "Y: cancelling approval needs e-sign"), T("MQ007", 1, "Y: voiding needs e-sign"),
                  T("MQ008", 1, "Y: cancelling a void needs e-sign")},
                 {"MQ001", "MQ002"}});
    t.push_back({"ADMMS", S::Company, K::Setting, "E-sign field mapping: document fields handed to the workflow",
                 {T("MS001", 20, "program identifier"), T("MS002", 4, "document type, or ****"), T("MS003", 4, "order"),
                  T("MS004", 20, "field name"), T("MS005", 10, "table of the field (header or body table)"),
                  T("MS006", 30, "the workflow's identifier of the field")},
                 {"MS001", "MS002", "MS003"}});
    t.push_back({"ADMMR", S::Company, K::Setting, "Links from a program's fields to other programs",
                 {T("MR001", 20, "program identifier"), T("MR002", 4, "link number"),
                  T("MR003", 20, "selector field (empty: the link always applies)"), T("MR004", 20, "source field 1"),
                  T("MR005", 20, "source field 2 (the same as 1 for a one-field link)"), T("MR006", 20, "program opened"),
                  T("MR007", 20, "target field 1"), T("MR008", 20, "target field 2"), T("MR009", 4, "separator"),
                  T("MR010", 20, "selector value"), T("MR011", 4, "order")},
                 {"MR001", "MR002"}});
    t.push_back({"ADMMD", S::Company, K::Setting, "User-defined field captions per table",
                 {T("MD001", 10, "table"), T("MD002", 10, "field (UDF01..UDF62)"), T("MD003", 30, "caption in Chinese"),
                  T("MD004", 30, "caption in English"), T("MD005", 1, "C text, N number"), T("MD006", 1, "Y: in use")},
                 {"MD001", "MD002"}});
    t.push_back({"ADMTK", S::Company, K::Setting, "User-defined field rule sets",
                 {T("TK001", 10, "rule set code"), T("TK002", 60, "rule set name"), T("TK003", 1, "Y: in use")}, {"TK001"}});
    t.push_back({"ADMTL", S::Company, K::Setting, "User-defined field rules: which field a server query fills",
                 {T("TL001", 10, "rule set code (ADMTK)"), T("TL002", 4, "rule number"), T("TL003", 20, "program identifier"),
                  T("TL004", 10, "table of the target field"), T("TL005", 10, "kind: Z01 header, Z01D body, F01 copy"),
                  T("TL006", 10, "target field"), T("TL010", 1, "Y: in use"), T("TL011", 4, "order"),
                  T("TL012", 255, "related fields, table.field, each ending in \",\", separated by \";\" (empty: none)"),
                  M("TL013", "query computing the value; \"?\" takes the related fields' values in order")},
                 {"TL001", "TL002"}});
    t.push_back({"ADMTJ", S::Company, K::Setting, "Copy rules: source values a program copies into fields",
                 {T("TJ001", 20, "program identifier"), T("TJ002", 10, "kind"), T("TJ003", 20, "source value name"),
                  T("TJ004", 4, "order"), T("TJ005", 20, "target field")},
                 {"TJ001", "TJ002", "TJ004"}});
    t.push_back({"ADMNH", S::Company, K::Setting, "Colour rules per program (XML \"colormanager\")",
                 {T("NH001", 20, "program identifier"), T("NH002", 10, "user identifier, empty for everyone"),
                  M("NH003", "colour rule document")},
                 {"NH001", "NH002"}});
    // FD003 and FD004 are integers, so they read as 0 until set.
    t.push_back({"NUMFD", S::Company, K::Setting, "Sizes of numeric fields (total and decimal digits)",
                 {T("FD001", 20, "table or program the sizes belong to"), T("FD002", 20, "field"),
                  I("FD003", "total digits"), I("FD004", "decimal digits")},
                 {"FD001", "FD002"}});
    t.push_back({"F2LINK", S::Company, K::Setting, "Look-up links of user-defined fields (RefFileID)",
                 {T("LK001", 1, "link kind, 1"), T("LK002", 20, "first part of RefFileID"), T("LK003", 20, "second part of RefFileID"),
                  T("LK004", 10, "look-up table"), T("LK005", 2, "look-up kind"), T("LK006", 60, "description")},
                 {"LK001", "LK002", "LK003"}});
    // The key includes CREATOR, which is not among this table's own columns. AllColumns appends
    // that audit column before the PRIMARY KEY clause, and CreateTableSql's case-insensitive key
    // check then gives it NOT NULL like the other text key columns.
    t.push_back({"DOCUS", S::Company, K::Setting, "Saved query conditions (CREATOR and CREATE_DATE are the audit fields)",
                 {T("NCONDITION", 20, "scheme name"), T("PROGRAMME", 20, "program identifier"),
                  M("VCONDITION", "scheme content as the query dialog writes it"), I("ActivePage", "page of the query dialog: 0, 1 or 2"),
                  T("SHARED", 1, "Y: shared with the company, others may open it but not change it")},
                 {"NCONDITION", "CREATOR", "PROGRAMME"}});
    t.push_back({"WARRANT", S::Company, K::Setting, "Voucher (print) formats per report program",
                 {T("NT001", 20, "report program"), T("NT002", 60, "format name"), M("NT003", "format definition")},
                 {"NT001", "NT002"}});

    // ---- Company database: items and preceding documents -----------------------------------
    t.push_back({"INVMB", S::Company, K::Master, "Items",
                 {T("MB001", 20, "item code"), T("MB002", 60, "item name"), T("MB003", 60, "model and size"),
                  T("MB004", 4, "stock unit"), T("MB005", 255, "document of the item in the document vault"),
                  T("MB006", 10, "document version")},
                 {"MB001"}});
    t.push_back({"INVMH", S::Company, K::Master, "Bar codes of items",
                 {T("MH001", 40, "bar code"), T("MH002", 20, "item (INVMB)")}, {"MH001"}});
    t.push_back({"INVMT", S::Company, K::Master, "Item characteristics offered by the characteristics picker",
                 {T("MT001", 20, "characteristic value code"), T("MT002", 60, "description"),
                  T("MT003", 20, "characteristic (colour, grade, ...)")},
                 {"MT001"}});
    // Only the few header columns used here are defined, so the column numbers have gaps (TF006,
    // TF016).
    t.push_back({"MOCTF", S::Company, K::Document, "Production receipts: header (family 58)",
                 {T("TF001", 4, "document type"), T("TF002", 11, "document number"), T("TF003", 8, "date YYYYMMDD"),
                  T("TF006", 1, "approval code"), T("TF016", 6, "department")},
                 {"TF001", "TF002"}});
    t.push_back({"MOCTG", S::Company, K::Document, "Production receipts: lines",
                 {T("TG001", 4, "document type"), T("TG002", 11, "document number"), T("TG003", 4, "line number"),
                  T("TG004", 20, "item"), T("TG005", 60, "item name"), T("TG006", 60, "model and size"), F("TG007", "quantity")},
                 {"TG001", "TG002", "TG003"}});
    t.push_back({"MOCTH", S::Company, K::Document, "Subcontract receipts: header (family 59)",
                 {T("TH001", 4, "document type"), T("TH002", 11, "document number"), T("TH003", 8, "date YYYYMMDD"),
                  T("TH023", 1, "approval code"), T("TH038", 6, "department")},
                 {"TH001", "TH002"}});
    t.push_back({"MOCTI", S::Company, K::Document, "Subcontract receipts: lines",
                 {T("TI001", 4, "document type"), T("TI002", 11, "document number"), T("TI003", 4, "line number"),
                  T("TI004", 20, "item"), T("TI005", 60, "item name"), T("TI006", 60, "model and size"), F("TI007", "quantity")},
                 {"TI001", "TI002", "TI003"}});
    t.push_back({"PURTG", S::Company, K::Document, "Purchase receipts: header (family 34)",
                 {T("TG001", 4, "document type"), T("TG002", 11, "document number"), T("TG003", 8, "date YYYYMMDD"),
                  T("TG013", 1, "approval code"), T("TG049", 6, "department")},
                 {"TG001", "TG002"}});
    t.push_back({"PURTH", S::Company, K::Document, "Purchase receipts: lines",
                 {T("TH001", 4, "document type"), T("TH002", 11, "document number"), T("TH003", 4, "line number"),
                  T("TH004", 20, "item"), T("TH005", 60, "item name"), T("TH006", 60, "model and size"), F("TH007", "quantity")},
                 {"TH001", "TH002", "TH003"}});
    // COPMA, PURMA and ACTMA reuse MA001 to MA003. These are text wherever they occur, so
    // IsTextColumnName returns true for them.
    t.push_back({"COPMA", S::Company, K::Master, "Customers",
                 {T("MA001", 10, "customer code"), T("MA002", 20, "short name"), T("MA003", 60, "full name")}, {"MA001"}});
    t.push_back({"PURMA", S::Company, K::Master, "Suppliers",
                 {T("MA001", 10, "supplier code"), T("MA002", 20, "short name"), T("MA003", 60, "full name")}, {"MA001"}});
    t.push_back({"ACTMA", S::Company, K::Master, "Accounts and cost centres",
                 {T("MA001", 20, "account code"), T("MA002", 60, "account name"), T("MA003", 60, "name in English")}, {"MA001"}});

    // ---- Company database: e-sign and attachments ------------------------------------------
    t.push_back({"EFJOBQUE", S::Company, K::Document, "E-sign job queue",
                 {T("EF001", 10, "company identifier"), T("EF002", 20, "program identifier"),
                  T("EF003", 255, "document key text (key values joined by ||)"), T("EF004", 10, "user who sent it"),
                  T("EF005", 2, "action code: 0 approve, 1 cancel approval, 2 void, 3 cancel void"),
                  T("EF006", 1, "job status: 0 queued, 1 taken by the workflow, 9 finished"),
                  M("EF007", "job record as sent"), T("EF008", 17, "queued at YYYYMMDDHHMMSSZZZ"),
                  T("EF009", 20, "workflow form identifier"), T("EF010", 4, "version tag SP7 or SP8"),
                  B("EF011", "pictures of the printed pages, one after another"),
                  T("EF012", 255, "sizes of the pictures in bytes, joined by ;")},
                 {"EF001", "EF002", "EF003"}});
    // The workflow stand-in's own record of each job: sent, signed, returned, approved or refused
    // answers, with the signer's opinion. Clients read it only through "GetEFApprove".
    t.push_back({"EFJOBLOG", S::Company, K::Setting, "E-sign job history: each step of a job with its opinion",
                 {T("EL001", 10, "company identifier"), T("EL002", 20, "program identifier"),
                  T("EL003", 255, "document key text (key values joined by ||)"), I("EL004", "step number within the document"),
                  T("EL005", 2, "action code of the job (as EFJOBQUE.EF005)"),
                  T("EL006", 1, "step: S sent, 1 signed and passed on, 3 approved, 2 returned, R answer refused"),
                  T("EL007", 10, "who sent or signed"), M("EL008", "opinion, or why an answer was refused"),
                  T("EL009", 17, "when YYYYMMDDHHMMSSZZZ"),
                  T("EL010", 64, "fingerprint of the document when it was sent (steps S)")},
                 {"EL001", "EL002", "EL003", "EL004"}, false});
    // MC003 is text here as well, alongside EQTMC.
    t.push_back({"EFSMC", S::Company, K::Setting, "E-form settings per program and document type (SYS174 = Y)",
                 {T("MC001", 20, "program identifier"), T("MC002", 4, "document type, or ****"),
                  T("MC003", 20, "e-form identifier"), T("MC006", 1, "approval sign mode (as ADMMQ.MQ003)"),
                  T("MC007", 1, "Y: cancelling approval needs e-sign"), T("MC008", 1, "Y: voiding needs e-sign"),
                  T("MC009", 1, "reserved sign option")},
                 {"MC001", "MC002"}});
    // All six key columns are text, so each gets NOT NULL DEFAULT ''; unused key parts are stored
    // as empty text.
    t.push_back({"EFSME", S::Company, K::Document, "E-form send records",
                 {T("ME001", 20, "program identifier"), T("ME002", 20, "key value 1"), T("ME003", 20, "key value 2"),
                  T("ME004", 20, "key value 3"), T("ME005", 20, "key value 4"), T("ME006", 60, "key value 5 and beyond"),
                  M("ME007", "workflow response (XML with TargetFormID and TargetSheetNo)")},
                 {"ME001", "ME002", "ME003", "ME004", "ME005", "ME006"}});
    // The mixed-case names are written unquoted like all others, so both back ends store and match
    // them without regard to case. IsTextColumnName finds them under their upper-case form, such
    // as KEYVALUES.
    t.push_back({"ATTACH", S::Company, K::Document, "Attachments of documents",
                 {T("Parent", 20, "program identifier"), T("CompanyID", 10, "company identifier"),
                  T("KeyValues", 255, "document key text (key values joined by ||)"), T("FileName", 255, "file name"),
                  T("DocName", 60, "document name"), T("DocType", 20, "document type"), T("Description", 255, "description"),
                  T("Status", 1, "status"), B("Content", "file content (unused: the bytes are kept in ANXTF)")},
                 {"Parent", "CompanyID", "KeyValues", "FileName"}});
    // The bytes apart, where client SQL cannot read them: only the attachment calls, which check
    // the user's rights on the document, hand them out.
    t.push_back({"ANXTF", S::Company, K::Document, "Contents of attached files",
                 {T("TF001", 20, "program identifier (ATTACH.Parent)"), T("TF002", 10, "company identifier (ATTACH.CompanyID)"),
                  T("TF003", 255, "document key text (ATTACH.KeyValues)"), T("TF004", 255, "file name (ATTACH.FileName)"),
                  B("TF005", "file content")},
                 {"TF001", "TF002", "TF003", "TF004"}, false});
    // Saves already applied, by the request id the client gave them: a save repeated after a
    // lost answer gets the first answer instead of being applied twice. Written in the save's
    // own transaction, so a row exists exactly when the save committed.
    t.push_back({"ADMAR", S::Company, K::Setting, "Saves applied, by the client's request id",
                 {T("AR001", 10, "user who saved"), T("AR002", 40, "request id the client generated"),
                  T("AR003", 20, "program identifier"), T("AR004", 64, "SHA-256 of the change log (hex)"),
                  T("AR005", 20, "number given to a new document, empty when none"),
                  T("AR006", 14, "server time of the save YYYYMMDDHHMMSS")},
                 {"AR001", "AR002"}, false, {{"AR006"}}});
    // The order built here is kept by SchemaTables and by the dictionary's sections.
    return t;
}

}  // namespace

// Appended by AllColumns to every table unless the table already defines a column of the same
// name. The list is static and built once, so FindColumn can hand out pointers into it that stay
// valid.
const std::vector<ColumnDef>& AuditColumns() {
    static const std::vector<ColumnDef> cols = {
        T("COMPANY", 10, "company that created the record"), T("CREATOR", 10, "user who created it"),
        T("USR_GROUP", 10, "group of that user"), T("CREATE_DATE", 17, "date created YYYYMMDD"),
        T("MODIFIER", 10, "user who changed it last"), T("MODI_DATE", 17, "date of the last change YYYYMMDD"),
        F("FLAG", "modification counter: saved changes modulo 1000")};
    return cols;
}

// Twenty-four columns, built once by an immediately invoked lambda, in the order UDF01-06,
// UDF51-56, UDF07-12, UDF57-62. This is also the order they take at the end of a CREATE TABLE
// statement.
const std::vector<ColumnDef>& UdfColumns() {
    static const std::vector<ColumnDef> cols = [] {
        std::vector<ColumnDef> c;
        // Pads one-digit numbers only: name(7) gives "UDF07", while name(51) gives "UDF51".
        auto name = [](int i) { return "UDF" + std::string(i < 10 ? "0" : "") + std::to_string(i); };
        for (int i = 1; i <= 6; ++i) c.push_back(T(name(i), 60, "user-defined text"));
        for (int i = 51; i <= 56; ++i) c.push_back(F(name(i), "user-defined number"));
        for (int i = 7; i <= 12; ++i) c.push_back(T(name(i), 255, "user-defined text (second set)"));
        for (int i = 57; i <= 62; ++i) c.push_back(F(name(i), "user-defined number (second set)"));
        return c;
    }();
    return cols;
}

// Returns a new vector: the table's own columns first, then the audit columns it does not already
// name (compared without regard to case), then every UDF column when HasUdf() holds, added without
// a duplicate check. CreateTableSql and IsTextColumnName use this full list, while the dictionary
// lists only the table's own columns.
std::vector<ColumnDef> TableDef::AllColumns() const {
    std::vector<ColumnDef> all = columns;
    for (const auto& c : AuditColumns())
        if (!FindColumnIn(all, c.name)) all.push_back(c);
    if (HasUdf()) all.insert(all.end(), UdfColumns().begin(), UdfColumns().end());
    return all;
}

// Returns the first column whose name matches without regard to case, or nullptr. The pointer
// points into cols, so it is only good while that vector lives.
const ColumnDef* TableDef::FindColumnIn(const std::vector<ColumnDef>& cols, std::string_view column) {
    for (const auto& c : cols)
        if (SameText(c.name, column)) return &c;
    return nullptr;
}

// Searches in the same order AllColumns builds, so a table's own column shadows an audit column of
// the same name. UDF names are found only on tables where HasUdf() holds, which keeps FindColumn
// in step with the stored columns.
const ColumnDef* TableDef::FindColumn(std::string_view column) const {
    if (auto* c = FindColumnIn(columns, column)) return c;
    if (auto* c = FindColumnIn(AuditColumns(), column)) return c;
    return HasUdf() ? FindColumnIn(UdfColumns(), column) : nullptr;
}

// Built on the first call only; the function-local static makes that one construction even under
// concurrent first calls, and later calls return the same list.
const std::vector<TableDef>& SchemaTables() {
    static const std::vector<TableDef> tables = BuildTables();
    return tables;
}

// A linear, case-insensitive search over all tables regardless of scope. Table names are unique
// across both scopes in BuildTables, so at most one entry can match; an unknown name gives
// nullptr.
const TableDef* FindTable(std::string_view name) {
    for (const auto& t : SchemaTables())
        if (SameText(t.name, name)) return &t;
    return nullptr;
}

// namePrefix is placed directly before the table name with no separator added. For EQTMC with an
// empty prefix, the first column line is "  MC001 VARCHAR(10) NOT NULL DEFAULT ''," and MC004
// becomes "  MC004 DOUBLE PRECISION DEFAULT 0,". Unlike the index statements, this one carries no
// IF NOT EXISTS.
std::string CreateTableSql(const TableDef& table, DdlDialect dialect, std::string_view namePrefix) {
    std::string sql = "CREATE TABLE " + std::string(namePrefix) + table.name + " (\n";
    for (const auto& c : table.AllColumns()) {
        // The key check ignores case, so a key written as "creator" still matches the CREATOR
        // audit column.
        const bool key = std::find_if(table.key.begin(), table.key.end(),
                                      [&](const std::string& k) { return SameText(k, c.name); }) != table.key.end();
        std::string type;
        switch (c.type) {
        // Only text key columns get an explicit NOT NULL. Every non-blob type has a default ('' or
        // 0), so a column added later reads as blank or zero in existing rows.
        case ColumnType::Text: type = "VARCHAR(" + std::to_string(c.size) + ") " + (key ? "NOT NULL " : "") + "DEFAULT ''"; break;
        case ColumnType::Memo: type = "TEXT DEFAULT ''"; break;
        case ColumnType::Float: type = "DOUBLE PRECISION DEFAULT 0"; break;
        case ColumnType::Integer: type = "INTEGER DEFAULT 0"; break;
        // The dialect affects the statement only here: blobs get no default and no NOT NULL.
        case ColumnType::Blob: type = dialect == DdlDialect::Postgres ? "BYTEA" : "BLOB"; break;
        }
        // Names stay unquoted: both back ends then match them without regard to case.
        sql += "  " + c.name + " " + type + ",\n";
    }
    // Every column line ends with a comma, and the PRIMARY KEY clause that follows closes the
    // list; every table defined here has at least one key column. KLBMP gives "PRIMARY KEY (MP001,
    // MP002, MP003)".
    sql += "  PRIMARY KEY (";
    for (std::size_t i = 0; i < table.key.size(); ++i) {
        const auto& k = table.key[i];
        sql += (i ? ", " : "") + k;
    }
    sql += ")\n)";
    return sql;
}

// Returns one statement per entry of table.indexes, and an empty vector for the many tables with
// none. The index name is the table name plus "_column" for each column: ADMAR's {{"AR006"}} gives
// ADMAR_AR006. IF NOT EXISTS lets the statements be run again on a database that already has the
// index.
std::vector<std::string> CreateIndexSql(const TableDef& table, DdlDialect dialect, std::string_view namePrefix) {
    std::vector<std::string> out;
    for (const auto& cols : table.indexes) {
        std::string name = table.name, list;
        for (const auto& c : cols) {
            name += "_" + c;
            list += (list.empty() ? "" : ", ") + c;
        }
        // SQLite names the index's database on the index, PostgreSQL on the table.
        out.push_back(dialect == DdlDialect::Sqlite
                          ? "CREATE INDEX IF NOT EXISTS " + std::string(namePrefix) + name + " ON " + table.name + " (" + list + ")"
                          : "CREATE INDEX IF NOT EXISTS " + name + " ON " + std::string(namePrefix) + table.name + " (" + list + ")");
    }
    return out;
}

// A bare column name does not say its table, so the answer covers all tables. A name is text only
// if every column of that name, including audit and UDF columns, is Text or Memo. MC003 is text in
// EQTMC but integer in KLBMC, so it gives false; CREATOR gives true and FLAG or UDF51 give false.
// Names not in the schema give false, and both sides are upper-cased, so case does not matter.
bool IsTextColumnName(std::string_view column) {
    static const std::map<std::string, bool> types = [] {
        std::map<std::string, bool> m;
        for (const auto& t : SchemaTables())
            for (const auto& c : t.AllColumns()) {
                const bool text = c.type == ColumnType::Text || c.type == ColumnType::Memo;
                // The first time a name is seen, its type decides the entry; later sightings can
                // only turn true into false, never back.
                auto [it, fresh] = m.emplace(UpperCase(c.name), text);
                if (!fresh) it->second = it->second && text;
            }
        return m;
    }();
    auto it = types.find(UpperCase(column));
    return it != types.end() && it->second;
}

// Builds the dictionary in a fixed order: the audit columns, a paragraph on the user-defined
// fields, then the system tables and the company tables, each in BuildTables order with its key,
// its notes and a table of its own columns.
std::string DataDictionaryMarkdown() {
    auto typeText = [](const ColumnDef& c) {
        switch (c.type) {
        case ColumnType::Text: return "text " + std::to_string(c.size);
        case ColumnType::Memo: return std::string("long text");
        case ColumnType::Float: return std::string("number");
        case ColumnType::Integer: return std::string("integer");
        case ColumnType::Blob: return std::string("bytes");
        }
        // Reached only for a value outside the enum, which then prints an empty type cell.
        return std::string();
    };
    std::string md =
        "# Data dictionary\n\n"
        "Generated from `server/schema/Schema.cpp` by `tarvo-admin schema dictionary`; a test keeps the two in step.\n\n"
        "Texts are stored as Unicode and travel in the database code page; text sizes count bytes in that code\n"
        "page. Dates are texts \"YYYYMMDD\", date-times \"YYYYMMDDHHMMSSZZZ\".\n\n"
        "The system database holds the installation (users, companies, programs, messages, rights, settings);\n"
        "each company database, named by the company's database name, holds that company's tables. Client\n"
        "SQL names a company table as `$$TABLE`, `database..TABLE` or `database.TABLE`.\n\n"
        "## Fields on every table\n\n| Column | Type | Meaning |\n|---|---|---|\n";
    for (const auto& c : AuditColumns()) md += "| `" + c.name + "` | " + typeText(c) + " | " + c.meaning + " |\n";
    md += "\n## User-defined fields on document tables\n\n"
          "`UDF01`..`UDF06` text 60, `UDF51`..`UDF56` number, `UDF07`..`UDF12` text 255, `UDF57`..`UDF62` number;\n"
          "their captions per table are in `ADMMD`, the rules that fill them in `ADMTK`/`ADMTL`.\n";
    // Two passes over the one list keep each scope's tables in their BuildTables order under a
    // single heading.
    for (TableScope scope : {TableScope::System, TableScope::Company}) {
        md += scope == TableScope::System ? "\n## System database\n" : "\n## Company database\n";
        for (const auto& t : SchemaTables()) {
            if (t.scope != scope) continue;
            md += "\n### " + t.name + " — " + t.meaning + "\n\n";
            md += "Key: `";
            for (std::size_t i = 0; i < t.key.size(); ++i) md += (i ? ", " : "") + t.key[i];
            md += "`.";
            // Only Document-kind tables get this note; clientReadable false adds the second note,
            // so a table may carry both, one or none.
            if (t.kind == TableKind::Document) md += " Document table (user-defined fields; statement batches may change it).";
            if (!t.clientReadable) md += " Not readable by client SQL.";
            md += "\n\n| Column | Type | Meaning |\n|---|---|---|\n";
            // Lists only t.columns, not AllColumns, because the audit and UDF columns are
            // described once in the sections above.
            for (const auto& c : t.columns) md += "| `" + c.name + "` | " + typeText(c) + " | " + c.meaning + " |\n";
        }
    }
    return md;
}

}  // namespace tv
