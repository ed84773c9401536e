// The word reference: the 31 built-in words as words.js has them (made from doc/words.json),
// each with its stack effect, what it does, and an example line with its output; "Try it"
// puts the example into the console's line (putLine), "Run here" runs it in the sandbox
// and shows what it wrote. A search narrows the list, names first; F1 in the console's
// line looks up the word there (onLookUp), the one way in from the console.
// Tests: tests/web/learn_test.py.
import {onLookUp, putLine} from './console.js';
import {showView} from './layout.js';
import {learnCodeBlock, showSandboxRun} from './sandbox.js';
import forthWords from './words.json';

export function mountReference() {
    const list = document.getElementById('word-list');
    const search = document.getElementById('word-search');
    const status = document.getElementById('word-status');
    const entries = [];  // {word, item, heading}, in the table's order

    function caption(text) {
        const element = document.createElement('p');
        element.className = 'caption';
        element.textContent = text;
        return element;
    }

    function makeEntry(word, number) {
        const item = document.createElement('li');
        item.className = 'word';
        const heading = document.createElement('h3');
        heading.id = `word-${number}`;
        heading.tabIndex = -1;
        const name = document.createElement('code');
        name.textContent = word.name;
        heading.append(name);
        const effect = document.createElement('p');
        effect.className = 'effect';
        const effectLabel = document.createElement('span');
        effectLabel.className = 'visually-hidden';
        effectLabel.textContent = 'Stack effect: ';
        const effectCode = document.createElement('code');
        effectCode.textContent = `( ${word.effect} )`;
        effect.append(effectLabel, effectCode);
        const description = document.createElement('p');
        description.textContent = word.description;
        const pair = document.createElement('div');
        pair.className = 'pair';
        const typed = document.createElement('div');
        typed.append(caption('Example'), learnCodeBlock(word.example, 'code'));
        const written = document.createElement('div');
        written.append(caption('Output'), learnCodeBlock(word.output, 'code output'));
        pair.append(typed, written);
        const bar = document.createElement('div');
        bar.className = 'bar';
        const result = document.createElement('div');
        result.className = 'ran-result';
        result.setAttribute('role', 'status');
        result.hidden = true;
        const tryIt = document.createElement('button');
        tryIt.type = 'button';
        tryIt.className = 'try-it';
        tryIt.textContent = 'Try it';
        tryIt.setAttribute('aria-describedby', heading.id);
        tryIt.title = 'Put the example into the console\'s line: press Enter there to run it';
        tryIt.addEventListener('click', () => putLine(word.example));
        const runHere = document.createElement('button');
        runHere.type = 'button';
        runHere.className = 'run-here';
        runHere.textContent = 'Run here';
        runHere.setAttribute('aria-describedby', heading.id);
        runHere.addEventListener('click', () => showSandboxRun(result, word.example, {output: word.output}, {
            same: 'This run wrote the same:',
            differs: 'This run wrote something else:',
        }));
        bar.append(tryIt, runHere);
        item.append(heading, effect, description, pair, bar, result);
        return {word, item, heading};
    }

    // The entries a query finds, best first: the name itself, then names that hold it, then
    // stack effects and descriptions that do. Letters match in either case here, though
    // names are exact when typed at the console.
    function find(query) {
        const wanted = query.trim().toUpperCase();
        if (!wanted) return entries;
        const rank = (entry) => {
            const name = entry.word.name.toUpperCase();
            if (name === wanted) return 0;
            if (name.includes(wanted)) return 1;
            // Not the -- of every stack effect: it would make - match every word.
            const effect = entry.word.effect.replace(/(^|\s)--(?=\s|$)/g, ' ');
            const text = `${effect} ${entry.word.description}`.toUpperCase();
            return text.includes(wanted) ? 2 : 3;
        };
        return entries.map((entry) => [rank(entry), entry])
            .filter(([r]) => r < 3)
            .sort((a, b) => a[0] - b[0])  // stable: the table's order within a rank
            .map(([, entry]) => entry);
    }

    function show(query) {
        const found = find(query);
        for (const entry of entries) entry.item.hidden = true;
        for (const entry of found) {
            entry.item.hidden = false;
            list.append(entry.item);  // in the order found
        }
        const wanted = query.trim();
        const caseOnly = found.length > 0 && found[0].word.name !== wanted
            && found[0].word.name.toUpperCase() === wanted.toUpperCase();
        if (!wanted) {
            status.textContent = `${entries.length} words.`;
        } else if (found.length === 0) {
            status.textContent = `No built-in word matches “${wanted}”. Subs you define are not listed here.`;
        } else {
            status.textContent = `${found.length} of ${entries.length} words match “${wanted}”.`
                + (caseOnly ? ` Names are exact: ${wanted} is not a word, ${found[0].word.name} is.` : '');
        }
        return found;
    }

    // From the console: the word is shown, its entry first, and the focus moves to it.
    function lookUp(word) {
        search.value = word;
        const found = show(word);
        const exact = found.length > 0 && found[0].word.name.toUpperCase() === word.trim().toUpperCase();
        for (const entry of entries) entry.item.classList.remove('looked-up');
        if (exact) found[0].item.classList.add('looked-up');
        showView('reference');
        const target = exact ? found[0].heading : search;
        target.scrollIntoView({block: 'start'});
        target.focus({preventScroll: true});
    }

    forthWords.forEach((word, number) => {
        const entry = makeEntry(word, number);
        entries.push(entry);
        list.append(entry.item);
    });
    search.addEventListener('input', () => {
        for (const entry of entries) entry.item.classList.remove('looked-up');
        show(search.value);
    });
    show('');
    onLookUp(lookUp);
}
