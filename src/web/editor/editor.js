// The source editor of the page's assembler panel: CodeMirror 6 with line
// numbers, undo, and colours for the assembler's reserved words, numbers,
// strings, labels and comments; lines with an error or a warning are
// marked, with the message on hover. esbuild bundles this file with its
// npm packages (package.json beside it) into the page's editor.js, which
// assembler.js imports when the panel is first opened.

import {defaultKeymap, history, historyKeymap, indentWithTab} from '@codemirror/commands';
import {HighlightStyle, StreamLanguage, syntaxHighlighting} from '@codemirror/language';
import {EditorSelection, EditorState, Prec, StateEffect, StateField} from '@codemirror/state';
import {Decoration, EditorView, drawSelection, highlightActiveLine, highlightActiveLineGutter, keymap,
        lineNumbers} from '@codemirror/view';
import {tags} from '@lezer/highlight';

// A tokenizer for 8085 source, one line at a time: `[label:] mnemonic
// operands ; comment`. `words` holds the reserved words, upper case.
function asmLanguage(words) {
  const mnemonics = new Set(words.mnemonics);
  const registers = new Set(words.registers);
  const directives = new Set(words.directives);
  const operators = new Set(words.operators);
  return StreamLanguage.define({
    name: 'asm8085',
    token(stream) {
      if (stream.eatSpace())
        return null;
      if (stream.peek() === ';') {
        stream.skipToEnd();
        return 'comment';
      }
      if (stream.peek() === '\'') {
        stream.next();
        for (;;) {
          const c = stream.next();
          if (c === undefined)
            break;
          if (c === '\'') {
            if (stream.peek() !== '\'')
              break;
            stream.next();
          }
        }
        return 'string';
      }
      if (stream.match(/^[0-9][0-9A-Za-z]*/))
        return 'number';
      if (stream.match(/^[A-Za-z?@_][A-Za-z0-9?@_]*/)) {
        const word = stream.current().toUpperCase();
        if (stream.peek() === ':')
          return 'labelName';
        if (mnemonics.has(word))
          return 'keyword';
        if (registers.has(word))
          return 'variableName.special';
        if (directives.has(word))
          return 'meta';
        if (operators.has(word))
          return 'operatorKeyword';
        return 'variableName';
      }
      if (stream.eat('$'))
        return 'atom';
      stream.next();
      return 'punctuation';
    },
    languageData: {commentTokens: {line: ';'}},
  });
}

// Colours dark enough on white for small text (contrast above 4.5:1).
const colours = HighlightStyle.define([
  {tag: tags.keyword, color: '#0b3d91', fontWeight: 'bold'},
  {tag: tags.special(tags.variableName), color: '#7a1f7a'},
  {tag: tags.meta, color: '#8a4b00', fontWeight: 'bold'},
  {tag: tags.operatorKeyword, color: '#8a4b00'},
  {tag: tags.number, color: '#00666b'},
  {tag: tags.atom, color: '#00666b'},
  {tag: tags.string, color: '#2e6b00'},
  {tag: tags.comment, color: '#5c5c5c', fontStyle: 'italic'},
  {tag: tags.labelName, color: '#000', fontWeight: 'bold'},
]);

// The lines marked for the last assemble: [{line, error, message}].
const setMarks = StateEffect.define();
const marks = StateField.define({
  create: () => Decoration.none,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(setMarks))
        continue;
      const byLine = new Map();
      for (const d of e.value) {
        if (d.line < 1 || d.line > tr.state.doc.lines)
          continue;
        const prev = byLine.get(d.line);
        byLine.set(d.line, {error: (prev && prev.error) || d.error,
                            title: prev ? prev.title + '\n' + d.message : d.message});
      }
      const ranges = [...byLine.keys()].sort((a, b) => a - b).map((n) => {
        const {error, title} = byLine.get(n);
        return Decoration.line({class: error ? 'cm-asm-error' : 'cm-asm-warning', attributes: {title}})
          .range(tr.state.doc.line(n).from);
      });
      set = Decoration.set(ranges);
    }
    return set;
  },
  provide: (f) => EditorView.decorations.from(f),
});

// An editor in `parent` holding `doc`; `label` is its accessible name,
// `describedBy` the id of its help, `words` the reserved words;
// `onChange(text)` is called after each edit and `onAssemble()` for
// Ctrl+Enter (Cmd+Enter on a Mac).
export function createEditor(parent, {doc, label, describedBy, words, onChange, onAssemble}) {
  const extensions = [
    lineNumbers(),
    highlightActiveLineGutter(),
    history(),
    drawSelection(),
    highlightActiveLine(),
    asmLanguage(words),
    syntaxHighlighting(colours),
    marks,
    Prec.high(keymap.of([{key: 'Mod-Enter', run: () => {
      onAssemble();
      return true;
    }}])),
    keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
    EditorView.contentAttributes.of({'aria-label': label, 'aria-describedby': describedBy, 'spellcheck': 'false',
                                     'autocapitalize': 'off', 'autocorrect': 'off'}),
    EditorView.updateListener.of((u) => {
      if (u.docChanged)
        onChange(u.state.doc.toString());
    }),
  ];
  const view = new EditorView({parent, state: EditorState.create({doc, extensions})});
  return {
    text: () => view.state.doc.toString(),
    // Replaces the whole text (opening a source) as one edit, which Ctrl+Z
    // undoes; the marks go.
    replace(text) {
      view.dispatch({changes: {from: 0, to: view.state.doc.length, insert: text}, effects: setMarks.of([]),
                     selection: EditorSelection.cursor(0), scrollIntoView: true});
    },
    // Puts the cursor on `line` and `column` (from 1), scrolled into view,
    // and gives the editor the focus.
    goTo(line, column) {
      const doc = view.state.doc;
      const l = doc.line(Math.min(Math.max(line, 1), doc.lines));
      const at = Math.min(l.from + Math.max(column - 1, 0), l.to);
      view.dispatch({selection: EditorSelection.cursor(at), scrollIntoView: true});
      view.focus();
    },
    // Marks the lines of `diagnostics` ([{line, error, message}]).
    mark(diagnostics) {
      view.dispatch({effects: setMarks.of(diagnostics)});
    },
    // The line (from 1) and column of the cursor.
    cursor() {
      const head = view.state.selection.main.head;
      const line = view.state.doc.lineAt(head);
      return {line: line.number, column: head - line.from + 1};
    },
    focus: () => view.focus(),
  };
}
