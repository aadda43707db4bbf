// The editor's schema: BlockNote's default blocks, styles and inline content, and the inline
// page link of this app.
import { BlockNoteSchema, defaultInlineContentSpecs } from '@blocknote/core';
import { PageLinkInline } from './PageLinkInline';

export const docSchema = BlockNoteSchema.create({
  inlineContentSpecs: { ...defaultInlineContentSpecs, pageLink: PageLinkInline },
});

export type DocEditor = typeof docSchema.BlockNoteEditor;
export type DocBlock = typeof docSchema.Block;

/** One empty paragraph: the document of a page that has none. */
export const EMPTY_DOCUMENT = [{ type: 'paragraph', props: { textColor: 'default' }, content: [], children: [] }];

/** The stored document when it is a non-empty array, else one empty paragraph. */
export function initial_document(content: unknown): unknown[] {
  return Array.isArray(content) && content.length > 0 ? content : EMPTY_DOCUMENT;
}
