#pragma once
// The adapter that hands out XlsDocument facades: it decides their save
// formats, their overwrite permission and where OpenFile reads templates from.

#include <memory>

#include "xls/facade/document_adapter.h"

namespace xls::facade {

class XlsAdapter : public DocumentAdapter {
 public:
  // A new XlsDocument bound to this adapter, with its overwrite permission.
  std::unique_ptr<SpreadsheetDocument> GetWorkbook() override;

  // Optional; not owned (the owner clears it before destroying the store).
  TemplateStore* template_store = nullptr;
  SaveFormats save_format{SaveFormat::kXLS};
  bool allow_overwriting_files = false;
};

}  // namespace xls::facade
