/*
 * Declares a form that its caller configures through setters before showing it and that reaches
 * the documents only through the manager interface. The pointers it is given are kept as they are
 * and not deleted here, so they must outlive the dialog.
 */
#pragma once
// "Observações": the observation text of the document under a manager's cursor, written into
// every document of the manager's selection (incoming invoices, outgoing invoices or CT-e).

#include "edoc_control/U_ControleTipoDocumento.h"

#include "framework/C_DetailGrid5.h"

#include "platform/data/Database.h"
#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/DataControls.h"

#include <memory>

namespace edoc_control {

class TF_eDocObservacao : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_eDocObservacao(QObject* owner = nullptr);

    // "C" makes the memo read-only; the value is applied in FormShow.
    void prc_set_situacaoDocumento(const QString& p_situacao) { situacao = p_situacao; }
    // Accepted codes are "ne", "ns", "ct" and "mdf".
    void prc_set_tipoObservacao(const QString& p_tipoObservacao) { tipoObservacao = p_tipoObservacao; }
    // Optional: when null, the save looks up the database named Data_Base.
    void prc_set_database(platform::data::Database* p_database) { database = p_database; }
    void prc_set_dsObservacoes(platform::data::DataSource* p_dataSource);
    void prc_set_telaEdoc(IImplementsEdoc* p_telaEdoc) { telaEdoc = p_telaEdoc; }

    void FormShow(QObject* Sender);
    void B_GravaClick(QObject* Sender);
    void gravaObservacoes();
    void gravarObservacaoEntrada(platform::data::Query& Q_Notas);
    void gravarObservacaoSaida(platform::data::Query& Q_Notas);
    void gravarObservacaoCTe(platform::data::Query& Q_Notas);

    platform::ui::Label* Label1 = nullptr;
    platform::ui::DBMemo* DBMemo1 = nullptr;

private:
    // Selects the table, the text column and the key field that grava uses.
    enum class Alvo { Entrada, Saida, CTe, MDFe };
    void grava(platform::data::Query& Q_Notas, Alvo alvo);

    QString situacao;
    QString tipoObservacao;
    platform::data::Database* database = nullptr;
    platform::data::DataSource* dataSource = nullptr;
    IImplementsEdoc* telaEdoc = nullptr;
};

}  // namespace edoc_control
