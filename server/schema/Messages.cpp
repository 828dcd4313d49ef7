/*
 * Holds the built-in message catalogue as one function-local static list. It is built on the first
 * call, which C++ makes happen once even with several threads, and is then handed out by const
 * reference, so every caller reads the same vector for the life of the program.
 */
#include "Messages.h"

namespace tv {

// Each code is six digit characters, matching the six-character MG001 column of the KLBMG
// catalogue table defined in Schema.cpp. The codes are unique and listed in ascending order,
// though nothing here looks anything up by code.
const std::vector<CatalogueMessage>& BuiltInMessages() {
    // Texts with two "%s" (000006, 100280, 100288) take two arguments, filled in order. Codes
    // 000032, 100079 and 200010 are a bare "%s", so the argument given with them is the whole text
    // shown in either language.
    static const std::vector<CatalogueMessage> messages = {
        {"000001", "[%s]不存在或输入错误!", "[%s] does not exist or was entered wrongly."},
        {"000002", "[%s]已存在, 不可重复!", "[%s] already exists and cannot be used twice."},
        {"000003", "[%s]不可空白!", "[%s] must not be empty."},
        {"000004", "[%s]不存在, 是否仍要使用?", "[%s] does not exist. Use it anyway?"},
        {"000005", "输入的值不正确, 是否仍要使用?", "The value entered is not valid. Use it anyway?"},
        {"000006", "[%s]已变更为[%s]!", "[%s] has been changed to [%s]."},
        {"000007", "删除失败!", "The record could not be deleted."},
        {"000008", "保存失败!", "The record could not be saved."},
        {"000009", "资料已被其他用户修改, 请重新查询!", "The record was changed by another user; query it again."},
        {"000032", "%s", "%s"},
        {"000033", "取单号失败!", "No document number could be assigned."},
        {"000038", "缺少启动参数, 程序将关闭!", "Start parameters are missing; the program closes."},
        {"100002", "月份输入错误!", "The month is not valid."},
        {"100007", "单别不存在或无使用权限!", "The document type does not exist or may not be used."},
        {"100061", "前置单据资料不存在!", "The preceding document line does not exist."},
        {"100079", "%s", "%s"},
        {"100100", "[%s]重复!", "[%s] occurs twice."},
        {"100187", "时间输入错误!", "The time is not valid."},
        {"100280", "[%s]超出最大值%s!", "[%s] exceeds the maximum %s."},
        {"100288", "[%s]小于最小值%s!", "[%s] is below the minimum %s."},
        {"100455", "运行量必须大于零!%s", "The running volume must be greater than zero.%s"},
        {"200002", "确定要执行作废/取消作废吗?", "Void or cancel the void of this document?"},
        {"200007", "已送签!", "The document has been sent for signing."},
        {"200010", "%s", "%s"},
        {"200128", "送签失败: 单据已在签核队列中!", "Sending failed: the document is already queued for signing."},
        {"200129", "送签失败: 送签资料不完整!", "Sending failed: the signing job is incomplete."},
        {"200130", "单据已在签核队列中, 不可重复送签!", "The document is already queued for signing."},
        {"200132", "此单别未设置签核字段!", "No e-sign fields are set up for this document type."},
        {"200399", "是否重新计算单身自定义栏位?", "Recompute the user-defined fields of the lines?"},
        {"200570", "无此单据的基础数据权限!%s", "You have no base-data rights on this document.%s"},
        {"200571", "无以下基础数据的权限:%s", "You have no rights on this base data:%s"},
        {"200572", "无单身的基础数据权限!%s", "You have no base-data rights on the lines.%s"},
        {"200573", "无以下单身基础数据的权限:%s", "You have no rights on this base data of the lines:%s"},
        {"200574", "无子单身的基础数据权限!%s", "You have no base-data rights on the sub-lines.%s"},
        {"200575", "无以下子单身基础数据的权限:%s", "You have no rights on this base data of the sub-lines:%s"},
        {"200820", "年份输入错误!", "The year is not valid."},
    };
    return messages;
}

}  // namespace tv
