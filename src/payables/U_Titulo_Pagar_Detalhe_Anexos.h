#pragma once
// The attachment dialog of a title: a description and a chosen file, whose bytes are read
// and stored only when the attachment is saved, in the save's transaction. Stored files are
// opened by writing them to the module's private work folder and handing them to the
// desktop.

#include "framework/C_DetailGrid5.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"

#include <QByteArray>

namespace payables {

class TF_Titulo_Pagar_Detalhe_Anexos : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_Detalhe_Anexos(QObject* owner = nullptr);

    // The full path of the file chosen in this opening; empty when none.
    QString arquivoAnexado;
    platform::ui::DBEdit* edtArquivo = nullptr;
    platform::ui::SpeedButton* B_Anexo = nullptr;
    platform::ui::DBMemo* edtDescricao = nullptr;

    void FormShow(QObject* Sender);
    void B_AnexoClick(QObject* Sender);
    void B_NovoAnexoClick(QObject* Sender);

private:
    void FormCreateAnexos(QObject* Sender);
    // Inside the save's transaction, once the row is applied: the chosen file's bytes.
    void gravaArquivo();
};

extern TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos;

// A stored file name as a bare name: no folder part (either separator), no control
// characters, never "." or ".."; "anexo" when nothing is left.
QString NomeArquivoSeguro(const QString& Nome);
// Whether an attachment may be handed to the desktop: a document type it shows (PDF, images,
// office documents, text) by its name, and no program by its content.
bool AnexoPodeSerAberto(const QString& Nome, const QByteArray& Dados);
// Writes the bytes under the (made safe) name in the private work folder, in the sub-folder
// Subpasta of "Anexos" when one is given; the path.
QString GravaAnexoTemporario(const QString& Nome, const QByteArray& Dados, const QString& Subpasta = {});
// Reads NOME_ARQUIVO and ARQUIVO of the row `Id` of the table (key column `Chave`), writes
// it to a folder of its own in the work folder and opens it with the desktop; the path
// written, empty when the row is missing or its file is no document that may be opened.
QString AbreAnexo(const QString& Tabela, const QString& Chave, double Id);

}  // namespace payables
