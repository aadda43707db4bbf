// The result entries both searches show.
import type { SearchResult } from './localSearch';

export function SearchResultList({ results, onSelect }: { results: readonly SearchResult[]; onSelect: (result: SearchResult) => void }) {
  return (
    <ul className="search-panel__results">
      {results.map((result) => (
        <li key={result.messageId}>
          <button type="button" className="search-panel__result" onClick={() => onSelect(result)}>
            <span className="search-panel__result-head">
              {result.title ? (
                <span className="search-panel__result-title" dir="auto">
                  {result.title}
                </span>
              ) : null}
              {result.subtitle ? <span className="search-panel__result-subtitle">{result.subtitle}</span> : null}
              {result.badge ? <span className="search-panel__badge">{result.badge}</span> : null}
              <span className="search-panel__time">{result.time}</span>
            </span>
            <span className="search-panel__preview" dir="auto">
              {result.segments.map((segment, index) =>
                segment.isMatch ? (
                  <mark key={index} className="workspace-search-panel__preview-match">
                    {segment.text}
                  </mark>
                ) : (
                  <span key={index}>{segment.text}</span>
                ),
              )}
            </span>
            {result.tags.length > 0 ? (
              <span className="search-panel__tags">
                {result.tags.map((tag) => (
                  <span key={tag.label} className={tag.tone === 'accent' ? 'search-panel__tag search-panel__tag--accent' : 'search-panel__tag'}>
                    {tag.label}
                  </span>
                ))}
              </span>
            ) : null}
          </button>
        </li>
      ))}
    </ul>
  );
}
