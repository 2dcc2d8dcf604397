#pragma once
// The addresses of the NF-e web services by state, environment and operation mode, kept as
// data (dados/servidores_nfe.txt, where the format is described). The engine compiles that
// table in; a component's configuration may name a file of the same format instead.

#include "platform/fiscal/ComponenteFiscal.h"

#include <QHash>
#include <QString>

namespace platform::fiscal {

class TServidoresNFe {
public:
    // The table compiled into the engine.
    static const TServidoresNFe& Padrao();
    // A table read from a file; a missing file or a line out of the format raises EFiscal
    // naming the file and the line.
    static TServidoresNFe DoArquivo(const QString& Arquivo);
    static TServidoresNFe DoTexto(const QString& Texto, const QString& Origem);
    // The table a component's configuration names: the compiled-in one when the name is
    // blank, else the file's, read once per process and again only when the file changes
    // (errors as DoArquivo, each time it is asked for).
    static TServidoresNFe DaConfiguracao(const QString& Arquivo);

    // The authoriser that answers a state in a mode: the virtual contingency authorisers in
    // their modes, the state's own one otherwise.
    QString Autorizador(const QString& UF, TModoOperacao Modo) const;
    // The address of a service ("NfeStatusServico") of the state's authoriser; EFiscal when
    // the table has none.
    QString Endereco(const QString& UF, TAmbiente Ambiente, TModoOperacao Modo, const QString& Servico) const;

private:
    QHash<QString, QString> autorizadores_;   // UF -> authoriser
    QHash<QString, QString> enderecos_;       // authoriser|environment|service -> address
};

}  // namespace platform::fiscal
