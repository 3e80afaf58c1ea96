// Marks search terms in the page body; called with the terms and the style
// of a mark. Returns 0, or 83 when the document has no body.
//
// Each term is searched in the text of the whole body as the reader sees it
// (whitespace collapsed, no match across paragraphs), in any letter case,
// also inside words. Every match is wrapped as it stands in a span with the
// style; a term of one blank puts " ;" in place of each blank instead. After
// a match the search goes on one character behind it, so in "aaaa" only the
// first "aa" is marked. Each term gets a fresh look at the body, so a later
// term is also found inside the marks of an earlier one. The first mark of
// the page is then scrolled into view.
(function (terms, style) {
    'use strict';
    var body = document.body;
    if (!body)
        return 83;

    var SKIPPED = { SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEMPLATE: 1, TEXTAREA: 1, SELECT: 1 };
    var BLOCKS = {
        ADDRESS: 1, ARTICLE: 1, ASIDE: 1, BLOCKQUOTE: 1, BR: 1, CAPTION: 1, CENTER: 1, DD: 1, DIV: 1,
        DL: 1, DT: 1, FIELDSET: 1, FIGCAPTION: 1, FIGURE: 1, FOOTER: 1, FORM: 1, H1: 1, H2: 1, H3: 1,
        H4: 1, H5: 1, H6: 1, HEADER: 1, HR: 1, IFRAME: 1, IMG: 1, LI: 1, MAIN: 1, NAV: 1, OL: 1,
        P: 1, PRE: 1, SECTION: 1, TABLE: 1, TBODY: 1, TD: 1, TFOOT: 1, TH: 1, THEAD: 1, TR: 1, UL: 1
    };
    var BREAK = '\n';

    function isSpace(c) {
        return c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f';
    }

    function fold(c) {
        if (c === '\u00a0')
            return ' ';
        var lower = c.toLowerCase();
        return lower.length === 1 ? lower : c;
    }

    // The body's visible text, one entry per character, each with the DOM
    // range of the source characters it stands for.
    function collect() {
        var text = [];
        var startNode = [], startOffset = [], endNode = [], endOffset = [];

        function last() { return text.length ? text[text.length - 1] : BREAK; }

        function pushBreak() {
            if (last() === ' ') {
                text.pop(); startNode.pop(); startOffset.pop(); endNode.pop(); endOffset.pop();
            }
            if (last() !== BREAK) {
                text.push(BREAK); startNode.push(null); startOffset.push(0); endNode.push(null); endOffset.push(0);
            }
        }

        function walk(node, pre) {
            for (var child = node.firstChild; child; child = child.nextSibling) {
                if (child.nodeType === 3) {
                    var data = child.data;
                    for (var i = 0; i < data.length; ++i) {
                        var c = data.charAt(i);
                        if (!pre && isSpace(c)) {
                            if (last() === BREAK)
                                continue;
                            if (last() === ' ') {
                                endNode[endNode.length - 1] = child;
                                endOffset[endOffset.length - 1] = i + 1;
                                continue;
                            }
                            c = ' ';
                        }
                        text.push(fold(c));
                        startNode.push(child); startOffset.push(i);
                        endNode.push(child); endOffset.push(i + 1);
                    }
                } else if (child.nodeType === 1) {
                    var tag = child.tagName.toUpperCase();
                    if (SKIPPED[tag])
                        continue;
                    var block = BLOCKS[tag] === 1;
                    if (block)
                        pushBreak();
                    walk(child, pre || tag === 'PRE');
                    if (block)
                        pushBreak();
                }
            }
        }

        walk(body, false);
        return { text: text.join(''), startNode: startNode, startOffset: startOffset,
                 endNode: endNode, endOffset: endOffset };
    }

    function mark(term) {
        var wanted = '';
        for (var i = 0; i < term.length; ++i) {
            var c = term.charAt(i);
            if (isSpace(c)) {
                if (wanted.charAt(wanted.length - 1) === ' ')
                    continue;
                c = ' ';
            }
            wanted += fold(c);
        }
        if (!wanted.length)
            return;
        var blank = term === ' ';
        var flat = collect();

        var found = [];
        for (var from = 0; ;) {
            var at = flat.text.indexOf(wanted, from);
            if (at < 0)
                break;
            found.push(at);
            from = at + wanted.length + 1;
        }

        // Back to front, so that the positions of earlier matches stay valid.
        for (var k = found.length - 1; k >= 0; --k) {
            var first = found[k], end = found[k] + wanted.length - 1;
            var range = document.createRange();
            range.setStart(flat.startNode[first], flat.startOffset[first]);
            range.setEnd(flat.endNode[end], flat.endOffset[end]);
            var span = document.createElement('span');
            span.setAttribute('style', style);
            if (blank) {
                range.deleteContents();
                span.textContent = ' ;';
            } else {
                span.appendChild(range.extractContents());
            }
            range.insertNode(span);
        }
    }

    for (var t = 0; t < terms.length; ++t)
        mark(String(terms[t]));

    // The first mark in view: a word may stand far down a long page.
    var spans = body.getElementsByTagName('span');
    for (var s = 0; s < spans.length; ++s) {
        if (spans[s].getAttribute('style') === style) {
            spans[s].scrollIntoView({ block: 'center' });
            break;
        }
    }
    return 0;
})
