#pragma once

#include <cstdint>

#include "base/ini_file.h"
#include "engine/file_item.h"

// Variant sets: files delivered in several variants, of which each install
// uses the one its host program's selector value picks. The table
// "config.ini" of a set has one section per item name:
//
//   [item name]
//   amount=3
//   0=<md5 of variant 0>
//   1=...

// The host program's selector, process-wide; null when none is installed.
// Set it before any engine starts.
using VariantSelector = int32_t (*)();
void setVariantSelector(VariantSelector selector);
VariantSelector variantSelector();

// Chooses variant (selectorValue mod amount) for the item: sets its variant
// index and takes that variant's MD5 as its check. False, changing nothing,
// when the item's section gives no amount or an amount of 0.
bool chooseVariant(const IniFile& table, uint32_t selectorValue, FileItem& item);

// Where a variant lives on the server, from the host's root.
std::string variantFolder(const std::string& verdata);
std::string variantFilePath(const FileItem& item);
