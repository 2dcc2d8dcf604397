#pragma once
// The registries a SOAP binding declares itself in when the module loads: each interface
// with its namespace, encoding and default SOAP action, and each remotable type (a message
// class or an array of them) under its namespace and name. A client built on a binding
// reads them back; a binding nobody calls is still found here.

#include <QString>
#include <QStringList>

#include <optional>

namespace platform::soap {

struct InterfaceInfo {
    QString nome;            // the interface, e.g. "ISMP"
    QString namespaceUri;    // of its operations' messages
    QString soapAction;      // the default action; "%operationName%" stands for the operation
    QString encoding = QStringLiteral("utf-8");
    // RPC/encoded (SOAP section 5): the operation's element in its namespace under a prefix,
    // its parameters unqualified and typed (xsi:type); otherwise document/literal.
    bool rpcEncoded = false;
    QStringList operacoes;   // in slot order
    // The action of one operation.
    QString acao(const QString& operacao) const;
};

struct RemotableType {
    QString classe;          // the class or array type
    QString namespaceUri;
    QString nome;            // the name it is written under
};

class InvRegistry {
public:
    static void RegisterInterface(const InterfaceInfo& info);
    static std::optional<InterfaceInfo> Find(const QString& nome);
};

class RemClassRegistry {
public:
    static void RegisterXSClass(const RemotableType& tipo);
    static std::optional<RemotableType> Find(const QString& classe);
};

}  // namespace platform::soap
