#pragma once
// The client of a point of sale's SAT: the coupon issued as a CF-e through the SAT device that
// the document-manager server of its station drives. TSAT reads the station's parameters of a
// coupon, builds the coupon's TX2 text from the column names of its tag queries, sends it,
// consults, cancels and prints the coupon, all on the station's SAT address; TF_SAT is the
// data form with its queries and HTTP client.
//
// The station's server is asked with the document-manager login header; its CNPJ, group, user
// and password are settings of the module: NORVA_SAT_CNPJ, NORVA_SAT_GRUPO, NORVA_SAT_USUARIO
// and NORVA_SAT_SENHA, else Cnpj, Grupo, Usuario and Senha of the [SAT] section of the
// settings file (NORVA_SETTINGS_FILE, else norva.ini beside the program), the password only
// while no one else can read that file. The password travels in the cookie only.
//
// The coupon bookkeeping (NORVA_PDV.CUPOM) always runs on the point-of-sale connection the
// caller hands over (BancoPontoDeVenda).

#include "edoc_control/ClienteManager.h"
#include "U_eDoc_Nativo_Manager.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace edoc_manager {

// The SAT does not know the coupon.
class TRegistroNaoEncontrado : public platform::data::DataError {
public:
    using DataError::DataError;
};

class TF_SAT : public platform::ui::Form {
    Q_OBJECT
public:
    explicit TF_SAT(QObject* owner = nullptr);

    // The station parameters of a coupon (P_ID_CUPOM), on the point-of-sale connection and on
    // the module's database; the station alone (P_SEQUENCIAL_PDV).
    platform::data::Query& Q_PDV_CUPOM = Own<platform::data::Query>(QStringLiteral("Q_PDV_CUPOM"));
    platform::data::Query& Q_PDV_CUPOM_DBE = Own<platform::data::Query>(QStringLiteral("Q_PDV_CUPOM_DBE"));
    platform::data::Query& Q_PARAMETRO_PDV = Own<platform::data::Query>(QStringLiteral("Q_PARAMETRO_PDV"));
    // The TX2 sources of a coupon (P_ID_CUPOM): its header, its items, its payments. Every
    // column is a key of the text, up to a column named FIM.
    platform::data::Query& Q_TagsSAT = Own<platform::data::Query>(QStringLiteral("Q_TagsSAT"));
    platform::data::Query& Q_TagsSatItem = Own<platform::data::Query>(QStringLiteral("Q_TagsSatItem"));
    platform::data::Query& Q_TagsRecebCupom = Own<platform::data::Query>(QStringLiteral("Q_TagsRecebCupom"));
    edoc_control::TClienteManager IdHTTP1;

    void fecharConsultas();

    // The current row of Q_Tags as TX2 lines (column name "=" text), up to a column named FIM;
    // a null column gives no line.
    static void GerarTags(QStringList& arquivo, platform::data::DataSet& Q_Tags);
    // Accented letters and the ordinal marks as the plain letters and full stops the SAT takes.
    static QString ReplaceCaracteres(const QString& value);
};

// The data form of the client in use; null when there is none.
extern TF_SAT* F_SAT;

class TSAT {
public:
    // The station parameters of the coupon, read on the connection given, checked. The
    // station's address is https when it names no scheme; plain http (the login's password
    // in clear) only to this computer or when the setting NORVA_SAT_PERMITE_HTTP / [SAT]
    // PermiteHttp is 1, with avisoEndereco() saying so; otherwise it is refused here.
    TSAT(double id_cupom, TTipoConexao tipoConexao);
    // A station alone, read on the point-of-sale connection; only its address is checked.
    explicit TSAT(double sequencialPDV);
    ~TSAT();
    TSAT(const TSAT&) = delete;
    TSAT& operator=(const TSAT&) = delete;

    // Sends the coupon, consults it (which records its state) and prints it.
    // vExisteCST900 and mmFita change nothing of the text or the request.
    U_NORVA::TRetornoManager enviarCFESat(int vExisteCST900, TNFCe& rCFe, platform::data::DataSet& q_Parametros,
                                          platform::ui::ProgressLog* mmFita);
    // The coupon's state at the SAT, recorded on the coupon; TRegistroNaoEncontrado when the
    // SAT does not know it.
    U_NORVA::TRetornoManager ConsultarCFeSAT();
    // The justification is not sent: the SAT takes none.
    U_NORVA::TRetornoManager CancelarCFESAT(const QString& Chave_Acesso, const QString& justificativa);
    // The server's reply (the PDF is printed here when the server does not print).
    QString ImprimirCFE(const QString& chaveAcesso);
    // The coupon's TX2 text into rCFe.NFCe.
    void GerarTX2Sat(int vExisteCST900, TNFCe& rCFe, platform::ui::ProgressLog* mmFita, platform::data::DataSet& q_Parametros);

    // The station parameters the client was created with.
    platform::data::DataSet& parametros() const;

    QString chave() const { return FChave; }
    QString descricao() const { return FDescricao; }
    QString numeroCupom() const { return FNumeroCupom; }
    QString protocolo() const { return FProtocolo; }
    QString delimitador() const { return FDelimitador; }
    QString Stat() const { return FStat; }
    QString NomeImpressora() const { return FNomeImpressora; }
    QString Serie() const { return FSerie; }
    // The warning line of a plain-http station address the setting lets through; empty otherwise.
    QString avisoEndereco() const { return FAvisoEndereco; }

private:
    void atualizarSituacaoCupom(const QString& situacao);
    void gravarTX2Cupom(const QString& tx2);
    QString lerRetornoEnvioSAT(const QString& retorno);
    QString lerRetornoConsultaSAT(const QString& retorno);
    QString lerRetornoCancelamentoSAT(const QString& retorno);
    void validarExcecaoSAT(const QString& retorno);
    edoc_control::TClienteManager& cliente();
    void verificarEndereco();

    std::shared_ptr<TF_SAT> form_;
    platform::data::Query* parametros_ = nullptr;

    QString FPortaSat, FIpSat, FSerie;
    QString FEnderecoSat, FAvisoEndereco;  // FIpSat with its scheme, as checked
    double FSequencialPDV = 0;
    QString FIdCupom, FDelimitador, FDescricao, FChave, FNumeroCupom, FProtocolo, FStat, FNumeroCupomConsulta,
        FNomeImpressora, FFormaImpressao, FDataEmissao, FHoraEmissao;
};

}  // namespace edoc_manager
