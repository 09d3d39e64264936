// Starts rivizi-lsp for the QEV sources and change files VS Code opens and
// talks to it over its standard input and output; the server is found on
// PATH unless the setting rivizi.server.path names it.
'use strict';
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const settings = vscode.workspace.getConfiguration('rivizi');
  // No transport named: the client then talks over the standard streams
  // without adding the --stdio argument it adds for TransportKind.stdio.
  const server = {
    command: settings.get('server.path', 'rivizi-lsp'),
    args: settings.get('server.args', []),
  };
  client = new LanguageClient('rivizi-lsp', 'RIVIZI', server, {
    documentSelector: [{ language: 'qev' }, { language: 'qevchange' }],
  });
  client.start().catch((error) => {
    vscode.window.showErrorMessage(
      `Не удалось запустить ${server.command}: ${error.message}. ` +
        'Установите RIVIZI или укажите программу в настройке rivizi.server.path.');
  });
  context.subscriptions.push({ dispose: () => client && client.stop() });
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
