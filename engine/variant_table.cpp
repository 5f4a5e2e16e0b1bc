/*
 * Keeps one process-wide selector function and turns a selector value plus an item's table section
 * into a variant index, check sum and server path; choose the variant first, since the path is
 * built from the index stored in the item.
 */
#include "engine/variant_table.h"

#include <atomic>
#include <string>

namespace {

std::atomic<VariantSelector> installedSelector{nullptr};

}  // namespace

void setVariantSelector(VariantSelector selector) {
    installedSelector = selector;
}

VariantSelector variantSelector() {
    return installedSelector;
}

bool chooseVariant(const IniFile& table, uint32_t selectorValue, FileItem& item) {
    const uint32_t amount = static_cast<uint32_t>(decimalValue(table.get(item.name, "amount")));
    if (amount == 0) {
        return false;
    }
    // Unsigned arithmetic keeps the index below amount: 0xFFFFFFFF mod 3 is 0, never a negative
    // number.
    const uint32_t index = selectorValue % amount;
    item.variantIndex = static_cast<int32_t>(index);
    item.check = table.get(item.name, std::to_string(index));
    return true;
}

std::string variantFolder(const std::string& verdata) {
    return "/" + verdata + "/";
}

std::string variantFilePath(const FileItem& item) {
    return variantFolder(item.verdata) + std::to_string(static_cast<uint32_t>(item.variantIndex)) +
           "/" + item.file;
}
