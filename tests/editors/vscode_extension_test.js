// The VS Code extension's extension.js, activated with the real
// vscode-languageclient and a stand-in for the editor's API (VS Code itself
// is not here): it must start the server named on PATH with no arguments,
// see no error, and stop it again when deactivated.
//
//   node vscode_extension_test.js EXTENSION_JS   (NODE_PATH: vscode-languageclient)
'use strict';
const Module = require('module');

const errors = [];
const log = [];
const disposable = () => ({ dispose() {} });
// The few parts of the editor's API the client touches while it starts and
// stops with no document open; anything else is a callable that does nothing.
function anything() {
  return new Proxy(function () {}, {
    get: (target, key) => (key === 'then' ? undefined : anything()),
    apply: () => anything(),
    construct: () => anything(),
  });
}
const api = {
  version: '1.85.0',
  workspace: {
    getConfiguration: () => ({ get: (key, fallback) => fallback }),
    workspaceFolders: undefined,
    textDocuments: [],
    getWorkspaceFolder: () => undefined,
    onDidChangeConfiguration: disposable, onDidOpenTextDocument: disposable, onDidChangeTextDocument: disposable,
    onDidCloseTextDocument: disposable, onDidSaveTextDocument: disposable, onWillSaveTextDocument: disposable,
  },
  window: {
    showErrorMessage: (message) => { errors.push(message); return Promise.resolve(); },
    createOutputChannel: () => ({ appendLine: (l) => log.push(l), append: (t) => log.push(t), show() {}, dispose() {}, clear() {} }),
    activeTextEditor: undefined,
    visibleTextEditors: [],
    onDidChangeActiveTextEditor: disposable, onDidChangeVisibleTextEditors: disposable,
  },
};
const stand_in = new Proxy(api, { get: (target, key) => (key in target ? target[key] : anything()) });
const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, ...rest) {
  return request === 'vscode' ? 'vscode' : resolve.call(this, request, ...rest);
};
require.cache.vscode = { id: 'vscode', filename: 'vscode', loaded: true, exports: stand_in };

const extension = require(process.argv[2]);
const context = { subscriptions: [] };
extension.activate(context);
setTimeout(async () => {
  const stopped = await Promise.race([
    Promise.resolve(extension.deactivate()).then(() => true, (e) => { errors.push(`stop: ${e.message}`); return false; }),
    new Promise((done) => setTimeout(() => done(false), 5000)),
  ]);
  if (!stopped) errors.push('the server did not stop within 5 s of deactivation');
  for (const e of errors) console.log(`FAIL: ${e}`);
  if (errors.length) console.log(log.join('\n'));
  process.exit(errors.length ? 1 : 0);
}, 2000);
