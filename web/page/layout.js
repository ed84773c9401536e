// The views of the page and where they show. At 1024 px and wider the page is one screen
// that does not scroll: a side pane with the tutorial or the word reference, and a work
// pane with the console or the program, each scrolling on its own. Narrower, one view at
// a time behind the top bar's buttons. Owns which views show (as data attributes on
// <body>, which page.css lays out), the buttons' pressed state, moving the focus into a
// view opened, and keeping the place for the next visit (a first visit opens the tutorial
// beside the console). Tests: tests/web/page_test.py.
import {load, save} from './storage.js';

const placeKey = 'forth-place';
const sideViews = ['learn', 'reference', 'shared'];  // shared: an exercise from a link, or the form to make one
const workViews = ['console', 'program'];
const wide = window.matchMedia('(min-width: 1024px)');
const focusers = new Map();  // view -> what takes the focus when it is opened

const place = load(placeKey, {side: 'learn', work: 'console', last: 'learn'}, (value) =>
    value !== null && sideViews.includes(value.side) && workViews.includes(value.work)
    && [...sideViews, ...workViews].includes(value.last));

// The view of the side pane: learn, reference or shared.
export function sideView() {
    return place.side;
}

// Whether the page is one screen of two panes (at 1024 px and wider).
export function isWide() {
    return wide.matches;
}

// Whether the view can be seen now.
export function isShown(view) {
    return wide.matches ? place.side === view || place.work === view : place.last === view;
}

function apply() {
    const body = document.body;
    body.dataset.side = place.side;
    body.dataset.work = place.work;
    body.dataset.view = place.last;
    for (const choice of document.querySelectorAll('button[data-view]')) {
        choice.setAttribute('aria-pressed', String(isShown(choice.dataset.view)));
    }
}

// A view's own focus target: the element given, or what the function gives back.
export function focusOnOpen(view, target) {
    focusers.set(view, target);
}

// On a narrow screen the page scrolls, not the views: where each view was scrolled to, so
// that a view opened again (the lesson, after an example was sent to the console) stands
// where it was left.
const scrolled = new Map();

function moveFocus(view, scroll) {
    const target = focusers.get(view);
    const element = typeof target === 'function' ? target() : target;
    if (!element) return;
    element.focus({preventScroll: true});
    if (scroll) element.scrollIntoView({block: 'nearest'});
}

// Opens a view (in the pane it belongs to, or alone on a narrow screen); with focus, the
// focus moves into it, as a keyboard or screen reader user expects of a tab.
export function showView(view, {focus = false} = {}) {
    const narrow = !wide.matches;
    const before = place.last;
    if (narrow) scrolled.set(before, window.scrollY);
    if (sideViews.includes(view)) place.side = view;
    if (workViews.includes(view)) place.work = view;
    place.last = view;
    apply();
    save(placeKey, place);
    const back = narrow && view !== before && scrolled.has(view);
    if (back) window.scrollTo(0, scrolled.get(view));
    if (focus) moveFocus(view, !back);
}

for (const choice of document.querySelectorAll('button[data-view]')) {
    choice.addEventListener('click', () => showView(choice.dataset.view, {focus: true}));
}
wide.addEventListener('change', apply);
apply();
