#include "framework/U_NORVA_Arquivos_Pdf.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

namespace U_NORVA::pdf {

void junta(const std::vector<std::string>& entradas, const std::string& saida)
{
    QPDF merged;
    merged.emptyPDF();
    QPDFPageDocumentHelper pages(merged);
    // The sources must stay open until the merged file is written.
    std::vector<std::unique_ptr<QPDF>> sources;
    for (const std::string& file : entradas) {
        auto source = std::make_unique<QPDF>();
        source->setSuppressWarnings(true);
        source->processFile(file.c_str());
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages())
            pages.addPage(page, false);
        sources.push_back(std::move(source));
    }
    // The writer keeps the name it is given until it is done, so it must outlive it.
    QPDFWriter writer(merged, saida.c_str());
    writer.write();
}

}  // namespace U_NORVA::pdf
