/*
 * Opens the PDF with qpdf and reports whether it opens and, if encrypted, its print, copy and
 * modify permissions; every exception is caught, so an unreadable file reports as not opening.
 */
#include "check/PdfInspection.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

namespace veritan {

TPdfInspection InspectPdf(const std::filesystem::path& file) {
    TPdfInspection result;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(file.string().c_str());
        result.Opens = true;
        if (pdf.isEncrypted()) {
            result.Encrypted = true;
            result.PrintAllowed = pdf.allowPrintHighRes();
            result.CopyAllowed = pdf.allowExtractAll();
            result.ModifyAllowed = pdf.allowModifyAll();
        }
    } catch (const QPDFExc& e) {
        // Only a password refusal sets NeedsPassword; any other error leaves every field at its
        // default.
        result.NeedsPassword = e.getErrorCode() == qpdf_e_password;
    } catch (const std::exception&) {
    }
    return result;
}

} // namespace veritan
